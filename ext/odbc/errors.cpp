// The module's one error routine, and odbc_error and odbc_errormsg, which read what it kept.
#include "ext/odbc/errors.h"

#include "engine/core/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/settings.h"

namespace kiv {

// The driver's and the server's words go through "%s": they are no format.
void odbc_sql_error(OdbcConnection* connection, SQLHSTMT statement, const char* function) {
    // Copied into a local before the warning goes out, because a warning can run script code: a
    // further error there may overwrite the connection's fields, but not the text formatted here.
    const CliDiagnostic diagnostic =
        connection != nullptr ? cli_diagnostic(connection->environment(), connection->handle(), statement)
                              : cli_diagnostic(SQL_NULL_HENV, SQL_NULL_HDBC, statement);
    // Kept before the warning, so that script code that the warning runs already reads this error
    // through odbc_error.
    if (connection != nullptr) {
        connection->state = diagnostic.state;
        connection->message = diagnostic.message;
    }
    // Written with or without a connection: this copy is what odbc_error and odbc_errormsg give
    // when called without a link.
    odbc_request->last_state = diagnostic.state;
    odbc_request->last_message = diagnostic.message;
    if (function != nullptr) {
        vorn_report_error(Level::warning, "SQL error: %s, SQL state %s in %s", diagnostic.message.c_str(),
                          diagnostic.state.c_str(), function);
    } else {
        vorn_report_error(Level::warning, "SQL error: %s, SQL state %s", diagnostic.message.c_str(),
                          diagnostic.state.c_str());
    }
}

namespace {

enum class Part { state, message };

// Reading clears nothing, so a second call gives the same text. A link whose connection has kept
// no error gives the empty string.
void last_error(Call& call, Part part) {
    if (!call.expect_args(0, 1)) return;
    if (call.has(0)) {
        const Resource<OdbcLink> link = odbc_link_argument(call, 0);
        if (!link) return;
        return call.returns(part == Part::state ? link->connection().state : link->connection().message);
    }
    call.returns(part == Part::state ? odbc_request->last_state : odbc_request->last_message);
}

}  // namespace

void fn_odbc_error(Call& call) {
    last_error(call, Part::state);
}

void fn_odbc_errormsg(Call& call) {
    last_error(call, Part::message);
}

}  // namespace kiv
