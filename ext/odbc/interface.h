// The call-level interface that the odbc module reaches its databases through: the driver manager's calls, as
// an ODBC 2 application makes them.
//
// Handles are pointers and every length slot is 64 bits wide (SQLLEN, SQLULEN): a narrower slot would let the
// driver write past it. What a call hands back is narrowed to a script's integer only by the caller, and
// explicitly. Texts go with SQL_NTS and so end at their first NUL: where a cut text would name something
// else, the callers refuse it first.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "engine/module/library_handle.h"

namespace kiv {

// The driver manager's handles, each owned from the call that allocates it and freed by its own call. A
// connection is disconnected before it is freed, and its environment outlives it.
using CliEnvironment = LibraryHandle<void, SQLFreeEnv>;
using CliConnection = LibraryHandle<void, SQLFreeConnect>;

// psqlODBC leaks what it learnt of a prepared statement that never ran, unless its cursor is closed before
// the statement is dropped.
void cli_drop_statement(SQLHSTMT statement);
using CliStatement = LibraryHandle<void, cli_drop_statement>;

// The largest buffer that a call's SQLSMALLINT size can describe.
constexpr size_t cli_largest_text = 32767;

// Both kinds of success; 99 (need data) and 100 (no data) are neither.
constexpr bool cli_succeeded(SQLRETURN code) {
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

// The interface takes texts as unsigned bytes that it promises not to change.
inline SQLCHAR* cli_text(std::string_view text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data()));
}

// The state of a diagnostic record, and its message. Both empty when the call found none: SQLError answers
// 100 when there is no record and -2 without handles, and then leaves its buffers as they were.
struct CliDiagnostic {
    std::string state;
    std::string message;
};

// The next diagnostic record of the handles, of which the caller gives the innermost it has.
CliDiagnostic cli_diagnostic(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                             size_t message_size = SQL_MAX_MESSAGE_LENGTH);

// "S1015" as ODBC 2 calls it, "HY015" as an ODBC 3 driver may post it unmapped.
bool cli_state_is_no_cursor_name(std::string_view state);

}  // namespace kiv
