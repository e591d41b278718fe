// The driver manager's functions that the odbc module calls, and what it keeps while it is loaded.
#include "ext/odbc/driver_manager.h"

#include <dlfcn.h>

namespace kiv {
namespace {

// The driver manager loads its configuration library with each driver and may drop it with the last one: then
// the cache of the ini files that the library keeps is lost, a kilobyte or two at every connect. Held here,
// the library stays for the process, and the cache with it.
constexpr const char* configuration_library = "libodbcinst.so.2";

bool hold_configuration_library() {
    dlopen(configuration_library, RTLD_NOW | RTLD_NODELETE);
    return true;
}

}  // namespace

KIV_DEFERRED_LIBRARY(odbc_library, "libodbc.so.2", hold_configuration_library, SQLAllocConnect, SQLAllocEnv,
                     SQLAllocStmt, SQLBindCol, SQLBindParameter, SQLCancel, SQLColAttributes,
                     SQLColumnPrivileges, SQLColumns, SQLConnect, SQLDescribeParam, SQLDisconnect, SQLError,
                     SQLExecDirect, SQLExecute, SQLExtendedFetch, SQLFetch, SQLForeignKeys, SQLFreeConnect,
                     SQLFreeEnv, SQLFreeStmt, SQLGetConnectOption, SQLGetCursorName, SQLGetData, SQLGetInfo,
                     SQLGetTypeInfo, SQLMoreResults, SQLNumParams, SQLNumResultCols, SQLParamData, SQLPrepare,
                     SQLPrimaryKeys, SQLProcedureColumns, SQLProcedures, SQLPutData, SQLRowCount,
                     SQLSetConnectOption, SQLSetCursorName, SQLSetStmtOption, SQLSpecialColumns,
                     SQLStatistics, SQLTablePrivileges, SQLTables, SQLTransact)

}  // namespace kiv
