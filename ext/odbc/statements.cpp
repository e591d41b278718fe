// Statements on a link: odbc_prepare, odbc_exec, odbc_cursor, odbc_next_result, odbc_free_result,
// odbc_num_rows, and the transaction and option functions.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "engine/core/errors.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/settings.h"
#include "ext/odbc/statement_watch.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr SQLUINTEGER fetch_absolute_bit = SQL_FD_FETCH_ABSOLUTE;
constexpr size_t cursor_state_message_size = 256;

// The options that only steer the driver. The others hold addresses or array sizes that the driver manager
// or the driver would read or write through, make every later call answer "still executing", or trace every
// statement of the process.
constexpr std::array<SQLUSMALLINT, 10> settable_statement_options = {
    SQL_QUERY_TIMEOUT, SQL_MAX_ROWS,    SQL_NOSCAN,          SQL_MAX_LENGTH,    SQL_CURSOR_TYPE,
    SQL_CONCURRENCY,   SQL_KEYSET_SIZE, SQL_SIMULATE_CURSOR, SQL_RETRIEVE_DATA, SQL_USE_BOOKMARKS,
};
constexpr std::array<SQLUSMALLINT, 8> settable_connection_options = {
    SQL_ACCESS_MODE,   SQL_AUTOCOMMIT,   SQL_LOGIN_TIMEOUT, SQL_TRANSLATE_OPTION,
    SQL_TXN_ISOLATION, SQL_ODBC_CURSORS, SQL_PACKET_SIZE,   SQL_ATTR_CONNECTION_TIMEOUT,
};

bool allowed(std::span<const SQLUSMALLINT> options, SQLUSMALLINT option) {
    return std::ranges::find(options, option) != options.end();
}

enum class Kind { prepared, direct };

// The statement's text goes with SQL_NTS, so a NUL would cut it and run another statement.
void make_statement(Call& call, Kind kind) {
    if (!call.expect_at_least(2)) return;
    // Converting may run script code, which could close the link: so the lookup comes after.
    const String query = call.string(1);
    if (call.has(2)) call.integer(2);  // the old flags, converted and not used
    const Resource<OdbcLink> link = odbc_link_argument(call, 0);
    if (!link) return;
    if (holds_nul(query)) return call.fail("%s(): the query cannot hold a NUL byte", call.name());
    OdbcConnection& connection = link->connection();
    const std::shared_ptr<OdbcResult> result = odbc_new_statement(call, link, kind == Kind::prepared);
    if (!result) return;
    const SQLHSTMT handle = result->statement();

    SQLUINTEGER directions = 0;
    if (cli_succeeded(
            SQLGetInfo(connection.handle(), SQL_FETCH_DIRECTION, &directions, sizeof directions, nullptr)) &&
        (directions & fetch_absolute_bit) != 0) {
        result->fetch_absolute = true;
        if (SQLSetStmtOption(handle, SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC) == SQL_ERROR) {
            odbc_sql_error(&connection, handle, " SQLSetStmtOption");
            return call.returns(false);
        }
    }

    if (kind == Kind::prepared) {
        const SQLRETURN code = watched(handle, [&] { return SQLPrepare(handle, cli_text(query), SQL_NTS); });
        if (code != SQL_SUCCESS) odbc_sql_error(&connection, handle, "SQLPrepare");
        if (!cli_succeeded(code)) return call.returns(false);
        SQLNumParams(handle, &result->parameter_count);
    } else {
        const SQLRETURN code =
            watched(handle, [&] { return SQLExecDirect(handle, cli_text(query), SQL_NTS); });
        if (!cli_succeeded(code) && code != SQL_NO_DATA) {
            odbc_sql_error(&connection, handle, "SQLExecDirect");
            return call.returns(false);
        }
    }
    if (result->ended()) return call.returns(false);  // the warning's handler closed the link
    result->bind_columns();
    call.returns(odbc_add_result(result));
    vorn_resource_retain(link.id());
}

}  // namespace

void fn_odbc_prepare(Call& call) {
    make_statement(call, Kind::prepared);
}

void fn_odbc_exec(Call& call) {
    make_statement(call, Kind::direct);
}

// A driver that has no name for the cursor yet gets "kiv_curs_" and the handle's address in decimal, unless
// that is longer than the driver allows.
void fn_odbc_cursor(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    OdbcConnection& connection = result->connection();
    SQLUSMALLINT longest = 0;
    if (!cli_succeeded(
            SQLGetInfo(connection.handle(), SQL_MAX_CURSOR_NAME_LEN, &longest, sizeof longest, nullptr)) ||
        longest == 0)
        return call.returns(false);

    constexpr std::string_view prefix = "kiv_curs_";
    constexpr size_t generated_size = prefix.size() + std::numeric_limits<std::uintptr_t>::digits10 + 1;
    std::string name(std::min(std::max<size_t>(longest, generated_size) + 1, cli_largest_text), '\0');
    SQLSMALLINT length = 0;
    const SQLRETURN code =
        SQLGetCursorName(result->statement(), cli_text(name), static_cast<SQLSMALLINT>(name.size()), &length);
    if (cli_succeeded(code)) {
        name.resize(std::min(name.find('\0'), name.size()));
        return call.returns(name);
    }

    const CliDiagnostic diagnostic = cli_diagnostic(connection.environment(), connection.handle(),
                                                    result->statement(), cursor_state_message_size);
    if (!cli_state_is_no_cursor_name(diagnostic.state))
        return call.fail("SQL error: %s, SQL state %s", diagnostic.message.c_str(), diagnostic.state.c_str());
    std::array<char, generated_size> generated{};
    std::ranges::copy(prefix, generated.begin());
    const auto end = std::to_chars(generated.begin() + prefix.size(), generated.end(),
                                   reinterpret_cast<std::uintptr_t>(result->statement()))
                         .ptr;
    const std::string_view chosen(generated.data(), end);
    if (SQLSetCursorName(result->statement(), cli_text(std::string(chosen)), SQL_NTS) != SQL_SUCCESS) {
        odbc_sql_error(&connection, result->statement(), "SQLSetCursorName");
        return call.returns(false);
    }
    call.returns(chosen);
}

// The columns go unbound before their buffers do, so that neither a later fetch nor a later execution writes
// into freed memory.
void fn_odbc_next_result(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    result->free_columns();
    result->fetched = 0;
    const SQLHSTMT statement = result->statement();
    const SQLRETURN code = watched(statement, [&] { return SQLMoreResults(statement); });
    if (code == SQL_ERROR) {
        odbc_sql_error(&result->connection(), statement, "SQLMoreResults");
        return call.returns(false);
    }
    if (!cli_succeeded(code)) return call.returns(false);
    SQLNumParams(statement, &result->parameter_count);
    result->bind_columns();
    call.returns(true);
}

// Another variable that holds the result keeps it, without columns.
void fn_odbc_free_result(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    result->free_columns();
    result.close();
    call.returns(true);
}

// -1 when the driver cannot tell.
void fn_odbc_num_rows(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    SQLLEN rows = -1;
    SQLRowCount(result->statement(), &rows);
    call.returns(static_cast<Long>(std::clamp<SQLLEN>(rows, long_min, long_max)));
}

namespace {

void transact(Call& call, SQLUSMALLINT operation) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcLink> link = odbc_link_argument(call, 0);
    if (!link) return;
    OdbcConnection& connection = link->connection();
    if (!cli_succeeded(SQLTransact(connection.environment(), connection.handle(), operation))) {
        odbc_sql_error(&connection, SQL_NULL_HSTMT, "SQLTransact");
        return call.returns(false);
    }
    call.returns(true);
}

}  // namespace

void fn_odbc_commit(Call& call) {
    transact(call, SQL_COMMIT);
}

void fn_odbc_rollback(Call& call) {
    transact(call, SQL_ROLLBACK);
}

// A persistent link may have autocommit turned off; the next request of the process finds it so, though what
// the last one left uncommitted has been rolled back.
void fn_odbc_autocommit(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const std::optional<bool> on = call.has(1) ? std::optional(call.integer(1) != 0) : std::nullopt;
    const Resource<OdbcLink> link = odbc_link_argument(call, 0);
    if (!link) return;
    if (on) {
        if (!cli_succeeded(SQLSetConnectOption(link->connection().handle(), SQL_AUTOCOMMIT,
                                               *on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF))) {
            odbc_sql_error(&link->connection(), SQL_NULL_HSTMT, "Set autocommit");
            return call.returns(false);
        }
        return call.returns(true);
    }
    // Drivers write 4 bytes into the 8 that the slot has.
    SQLULEN state = 0;
    if (!cli_succeeded(SQLGetConnectOption(link->connection().handle(), SQL_AUTOCOMMIT, &state))) {
        odbc_sql_error(&link->connection(), SQL_NULL_HSTMT, "Get commit status");
        return call.returns(false);
    }
    call.returns(static_cast<Long>(state));
}

void fn_odbc_setoption(Call& call) {
    if (!call.expect_at_least(4)) return;
    const Long function = call.integer(1);
    const auto option = static_cast<SQLUSMALLINT>(call.integer(2));
    // As the old unsigned 32-bit values were.
    const auto parameter = static_cast<SQLULEN>(static_cast<std::uint32_t>(call.integer(3)));
    if (function == 1) {
        const Resource<OdbcLink> link = odbc_link_argument(call, 0);
        if (!link) return;
        if (link->persistent()) return call.fail("Can't set option for persistent connection");
        if (!allowed(settable_connection_options, option))
            return call.fail("Connection option %d cannot be set", static_cast<Long>(option));
        if (!cli_succeeded(SQLSetConnectOption(link->connection().handle(), option, parameter))) {
            odbc_sql_error(&link->connection(), SQL_NULL_HSTMT, "SetConnectOption");
            return call.returns(false);
        }
        return call.returns(true);
    }
    if (function == 2) {
        const Resource<OdbcResult> result = odbc_result_argument(call, 0);
        if (!result) return;
        if (!allowed(settable_statement_options, option))
            return call.fail("Statement option %d cannot be set", static_cast<Long>(option));
        if (!cli_succeeded(SQLSetStmtOption(result->statement(), option, parameter))) {
            odbc_sql_error(&result->connection(), result->statement(), "SetStmtOption");
            return call.returns(false);
        }
        return call.returns(true);
    }
    call.fail("Unknown option type");
}

}  // namespace kiv
