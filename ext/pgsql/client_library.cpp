// libpq's functions that the pgsql module calls, opened at the first.
#include "platform/deferred_library.h"

namespace kiv {

// Names the libpq.so.5 functions that the module's connections, COPY transfers and large objects
// go through. The blocking PQconnectdb, PQexec and PQreset are absent: connects, statements and
// resets use the start, send and poll calls, so that their waits can end at the Timeout. The
// release functions, such as PQclear and PQfreemem, are listed because the owning handles call
// them.
KIV_DEFERRED_LIBRARY(libpq_library, "libpq.so.5", nullptr, PQcancel, PQclear, PQclientEncoding, PQcmdTuples,
                     PQconnectPoll, PQconnectStart, PQconnectStartParams, PQconninfo, PQconninfoFree,
                     PQconsumeInput, PQdb, PQendcopy, PQerrorMessage, PQescapeIdentifier, PQfinish, PQflush,
                     PQfname, PQfnumber, PQfreeCancel, PQfreemem, PQfsize, PQftype, PQgetCancel,
                     PQgetCopyData, PQgetResult, PQgetisnull, PQgetlength, PQgetvalue, PQhost, PQisBusy,
                     PQisnonblocking, PQmblenBounded, PQnfields, PQntuples, PQoidValue, PQoptions, PQport,
                     PQputCopyData, PQputCopyEnd, PQputline, PQresetPoll, PQresetStart, PQresultErrorMessage,
                     PQresultStatus, PQsendQuery, PQsetNoticeProcessor, PQsetnonblocking, PQsocket, PQstatus,
                     PQtrace, PQtransactionStatus, PQtty, PQuntrace, lo_close, lo_creat, lo_export, lo_import,
                     lo_lseek64, lo_open, lo_read, lo_tell64, lo_unlink, lo_write)

}  // namespace kiv
