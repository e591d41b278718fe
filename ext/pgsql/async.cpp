// Asynchronous statements: sent without waiting, their results taken one by one, the link asked whether it is
// still busy, and the statement cancelled.
#include "engine/core/errors.h"
#include "engine/module/parse_args.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/links.h"

namespace kiv {
namespace {

bool enter_nonblocking(const Call& call, PgsqlConnection& connection) {
    if (connection.set_blocking(false)) return true;
    vorn_report_error(Level::notice, "%s() cannot set connection to nonblocking mode", call.name());
    return false;
}

// What goes wrong here is only told: the function's result stands.
void leave_nonblocking(const Call& call, PgsqlConnection& connection) {
    if (!connection.set_blocking(true))
        vorn_report_error(Level::notice, "%s() cannot set connection to blocking mode", call.name());
}

bool is_busy(PgsqlConnection& connection) {
    PQconsumeInput(connection.handle());
    return PQisBusy(connection.handle()) != 0;
}

// The cancelled statement's results are read away, so that the link is idle again.
bool cancel_statement(PgsqlConnection& connection) {
    const bool delivered = connection.cancel();
    connection.discard_pending_results();
    return delivered;
}

}  // namespace

// libpq sends a long statement only in part while the link does not block, and would then refuse to switch
// back: so the rest is flushed first, waiting on the socket. A link whose send failed is switched back too,
// or COPY and the other functions that expect it to block would fail on it for no reason.
void fn_pg_send_query(Call& call) {
    ValueRef argument;
    String statement;
    if (vorn_parse_args(call, "rs", argument, statement) != Status::ok) return;
    const Resource<PgsqlLink> link = call.resource<PgsqlLink>(0);
    if (!link || pgsql_refuses_statement(call, statement)) return;
    PgsqlConnection& connection = link->connection();
    if (!enter_nonblocking(call, connection)) return call.returns(false);
    if (connection.discard_pending_results() > 0) {
        vorn_report_error(
            Level::notice,
            "%s() - There are results on this connection. Call pg_get_result() until it returns "
            "FALSE",
            call.name());
    }
    const bool sent = PQsendQuery(connection.handle(), statement.c_str()) != 0 && connection.flush();
    leave_nonblocking(call, connection);
    call.returns(sent);
}

// While the statement is in a COPY, libpq gives its COPY result again and again, never false.
void fn_pg_get_result(Call& call) {
    const Resource<PgsqlLink> link = pgsql_parsed_resource<PgsqlLink>(call);
    if (!link) return;
    PgsqlConnection& connection = link->connection();
    connection.await_result();
    PgsqlResultHandle result(PQgetResult(connection.handle()));
    if (!result) return call.returns(false);
    call.returns(
        vorn_resource_add(std::make_shared<PgsqlResult>(std::move(result), link->shared_connection())));
}

template <bool (*operation)(PgsqlConnection&)>
void fn_async_operation(Call& call) {
    const Resource<PgsqlLink> link = pgsql_parsed_resource<PgsqlLink>(call);
    if (!link) return;
    PgsqlConnection& connection = link->connection();
    if (!enter_nonblocking(call, connection)) return call.returns(false);
    const bool answer = operation(connection);
    leave_nonblocking(call, connection);
    call.returns(answer);
}

void fn_pg_connection_busy(Call& call) {
    fn_async_operation<is_busy>(call);
}

void fn_pg_cancel_query(Call& call) {
    fn_async_operation<cancel_statement>(call);
}

}  // namespace kiv
