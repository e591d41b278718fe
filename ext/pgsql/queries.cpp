// pg_query, and the functions that tell of a result as a whole.
#include "engine/core/errors.h"
#include "engine/value/number_text.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/links.h"
#include "ext/pgsql/notices.h"

namespace kiv {
namespace {

// A statement that fails, or that the server could not read, and an empty one.
bool failed(ExecStatusType status) {
    return status == PGRES_EMPTY_QUERY || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR ||
           status == PGRES_FATAL_ERROR;
}

// The low 32 bits, as every integer of a script: an OID of 2^31 or more is negative.
Long low_bits(std::uint32_t number) {
    return static_cast<Long>(number);
}

template <auto count>
void fn_result_count(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto result = call.resource<PgsqlResult>(0)) call.returns(count(result->result()));
}

Long row_count(const PGresult* result) {
    return PQntuples(result);
}

Long field_count(const PGresult* result) {
    return PQnfields(result);
}

// libpq counts the rows of a select too; a count past the largest integer is the largest.
Long affected_count(PGresult* result) {
    return read_long(PQcmdTuples(result)).value;
}

}  // namespace

// Without a result libpq's connection status stands in for the result's: a dead link (CONNECTION_BAD, which
// is COMMAND_OK's number) then gives false without a warning.
void fn_pg_query(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const bool names_link = call.count() == 2;
    const auto link = pgsql_link_argument(call, names_link ? 0 : 1);
    if (!link) return;
    const String statement = call.string(names_link ? 1 : 0);
    if (pgsql_refuses_statement(call, statement)) return;
    PgsqlConnection& connection = link->connection();
    if (!connection.set_blocking(true)) {
        vorn_report_error(Level::notice, "%s() cannot set connection to blocking mode", call.name());
        return call.returns(false);
    }
    if (connection.discard_pending_results() > 0)
        vorn_report_error(Level::notice,
                          "%s() found results on this connection. Use pg_get_result() to get results",
                          call.name());
    PgsqlResultHandle result = connection.execute(statement.c_str());
    pgsql_log_notices();
    const auto status =
        result ? PQresultStatus(result.get()) : static_cast<ExecStatusType>(PQstatus(connection.handle()));
    if (failed(status))
        return call.fail("%s() query failed:  %s", call.name(), PQerrorMessage(connection.handle()));
    if (!result) return call.returns(false);
    call.returns(
        vorn_resource_add(std::make_shared<PgsqlResult>(std::move(result), link->shared_connection())));
}

void fn_pg_num_rows(Call& call) {
    fn_result_count<row_count>(call);
}

void fn_pg_num_fields(Call& call) {
    fn_result_count<field_count>(call);
}

void fn_pg_affected_rows(Call& call) {
    fn_result_count<affected_count>(call);
}

// Tables have had no row OIDs since PostgreSQL 12, so this is false after every statement there.
void fn_pg_last_oid(Call& call) {
    if (!call.expect_args(1)) return;
    const auto result = call.resource<PgsqlResult>(0);
    if (!result) return;
    const Oid oid = PQoidValue(result->result());
    call.returns(oid == InvalidOid ? Value(false) : Value(low_bits(oid)));
}

void fn_pg_result_status(Call& call) {
    if (const auto result = pgsql_parsed_resource<PgsqlResult>(call))
        call.returns(static_cast<Long>(PQresultStatus(result->result())));
}

// Every record holds a result; the false branch stays for what the function has always answered.
void fn_pg_result_error(Call& call) {
    const auto result = pgsql_parsed_resource<PgsqlResult>(call);
    if (!result) return;
    if (result->result() == nullptr) return call.returns(false);
    call.returns(String(PQresultErrorMessage(result->result())));
}

void fn_pg_free_result(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto result = call.resource<PgsqlResult>(0)) {
        result.close();
        call.returns(true);
    }
}

}  // namespace kiv
