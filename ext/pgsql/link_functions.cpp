// The functions on a link as a whole: its parameters and last error, the last notice, its status, a reset,
// the protocol trace and the client encoding.
#include "engine/core/errors.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/links.h"
#include "ext/pgsql/notices.h"
#include "ext/pgsql/settings.h"
#include "main/files/open.h"

namespace kiv {
namespace {

// The client library has no encodings to offer its scripts: every link reports this one, and setting another
// always fails without a word to libpq, which would paste the name into a statement unquoted.
constexpr std::string_view reported_encoding = "SQL_ASCII";
constexpr Long encoding_refused = -1;

constexpr std::string_view default_trace_mode = "w";

// libpq's text, or the empty text where it has none.
template <auto describe>
void fn_link_text(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = pgsql_link_argument(call, 0)) {
        const char* text = describe(link->handle());
        call.returns(String(text != nullptr ? std::string_view(text) : std::string_view()));
    }
}

}  // namespace

void fn_pg_dbname(Call& call) {
    fn_link_text<PQdb>(call);
}

void fn_pg_last_error(Call& call) {
    fn_link_text<PQerrorMessage>(call);
}

void fn_pg_options(Call& call) {
    fn_link_text<PQoptions>(call);
}

void fn_pg_port(Call& call) {
    fn_link_text<PQport>(call);
}

void fn_pg_tty(Call& call) {
    fn_link_text<PQtty>(call);
}

// A link made without a host tells the socket folder that libpq chose.
void fn_pg_host(Call& call) {
    fn_link_text<PQhost>(call);
}

// The notice of any link, as the server sent it; the arguments are ignored.
void fn_pg_last_notice(Call& call) {
    pgsql_log_notices();
    const std::optional<std::string>& last = pgsql_notices->last;
    call.returns(last ? Value(String(*last)) : Value(false));
}

void fn_pg_connection_status(Call& call) {
    if (const auto link = pgsql_parsed_resource<PgsqlLink>(call))
        call.returns(static_cast<Long>(PQstatus(link->handle())));
}

void fn_pg_connection_reset(Call& call) {
    if (const auto link = pgsql_parsed_resource<PgsqlLink>(call)) call.returns(link->connection().reset());
}

// The file stays open until the request ends, whatever pg_untrace does, and the trace ends first.
void fn_pg_trace(Call& call) {
    if (!call.expect_args(1, 3)) return;
    const String mode = call.string_or(1, default_trace_mode);
    const auto link = pgsql_link_argument(call, 2);
    if (!link) return;
    const String name = call.string(0);
    const OpenedStream opened =
        kiv_open_with_wrappers(Path(name), mode.up_to_nul(), {.enforce_safe_mode = true});
    if (!opened) return call.fail("Unable to open %s for logging", kiv_url_mask_password(name).c_str());
    const Value file = vorn_resource_add(opened.stream);
    vorn_resource_retain(file.as_long());
    if (!link->connection().trace(opened.stream)) return call.returns(false);
    pgsql_request->traced.push_back(link->shared_connection());
    call.returns(true);
}

void fn_pg_untrace(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = pgsql_link_argument(call, 0)) {
        link->connection().untrace();
        call.returns(true);
    }
}

void fn_pg_client_encoding(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (pgsql_link_argument(call, 0)) call.returns(String(reported_encoding));
}

void fn_pg_set_client_encoding(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const bool names_link = call.count() == 2;
    if (!pgsql_link_argument(call, names_link ? 0 : 1)) return;
    call.string(names_link ? 1 : 0);
    call.returns(encoding_refused);
}

}  // namespace kiv
