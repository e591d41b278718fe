// How the odbc module reports what the call-level interface refused.
#pragma once

#include "ext/odbc/connection.h"

namespace kiv {

// Takes the diagnostic of the handles (the connection's, and the statement's when there is one), keeps it as
// the connection's and the request's last error, and warns "SQL error: ..., SQL state ... in <function>".
void odbc_sql_error(OdbcConnection* connection, SQLHSTMT statement, const char* function);

}  // namespace kiv
