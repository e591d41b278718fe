// The functions that run statements on a link and read what the link knows of itself.
#include <algorithm>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/sizes.h"
#include "ext/mysql/functions.h"
#include "ext/mysql/links.h"
#include "ext/mysql/settings.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

// The library formats a listing's table name into a buffer of this size, and sends bytes it never wrote once
// a name reaches it.
constexpr size_t longest_listed_table = 126;

enum class Buffering { stored, unbuffered };

// A name that the library would cut at its NUL could name another database: such a name selects nothing.
bool select_database(MysqlConnection& connection, const String& database) {
    return !holds_nul(database) && mysql_select_db(connection.handle(), database.c_str()) == 0;
}

// An identifier in backquotes, each backquote doubled, so that no name can change the statement.
String quoted_identifier(std::string_view name) {
    String quoted("`");
    for (const char byte : name) {
        if (byte == '`') quoted += '`';
        quoted += byte;
    }
    quoted += '`';
    return quoted;
}

// What the server's Timeout cut short ends the script here, once the library has returned.
bool run_statement(MysqlConnection& connection, std::string_view statement) {
    const bool ran = connection.query(statement);
    vorn_poll_interrupt();
    return ran;
}

// The rows of the link's unbuffered result are read away before another statement can be sent. The result is
// taken out of the link first, since the notice can run a handler that sends a statement on this very link.
void drain_pending(Call& call, MysqlConnection& connection) {
    Long id = 0;
    const std::shared_ptr<MysqlResult> result = connection.pending(id);
    if (!result || vorn_resource_find<MysqlResult>(id).operator->() != result.get()) return;
    connection.forget_pending();
    if (!mysql_eof(result->rows())) {
        vorn_report_error(Level::notice,
                          "Called %s() without first fetching all rows from a previous unbuffered query",
                          call.name());
        while (result->fetch() != nullptr) vorn_poll_interrupt();
    }
    vorn_resource_release(id);
}

// A result set, true for a statement without rows, or false.
Value take_result(MysqlLink& link, Buffering buffering) {
    MysqlConnection& connection = link.connection();
    MYSQL* handle = connection.handle();
    LibraryHandle<MYSQL_RES, mysql_free_result> rows(
        buffering == Buffering::stored ? mysql_store_result(handle) : mysql_use_result(handle));
    if (!rows) {
        if (mysql_errno(handle) == 0 && mysql_field_count(handle) == 0) return true;
        vorn_report_error(Level::warning, "MySQL:  Unable to save result set");
        return false;
    }
    if (buffering == Buffering::stored) {
        connection.discard_further_results();
        return vorn_resource_add(std::make_shared<MysqlResult>(std::move(rows), nullptr));
    }
    auto result = std::make_shared<MysqlResult>(std::move(rows), link.shared_connection());
    Value added = vorn_resource_add(result);
    connection.set_pending(added.as_long(), result);
    return added;
}

void run_query(Call& call, const Resource<MysqlLink>& link, size_t statement_position, Buffering buffering,
               const std::optional<String>& database = std::nullopt) {
    if (database && !select_database(link->connection(), *database)) return call.returns(false);
    drain_pending(call, link->connection());
    const String statement = call.string(statement_position);
    if (!run_statement(link->connection(), statement)) return call.returns(false);
    call.returns(take_result(*link, buffering));
}

template <Buffering buffering>
void fn_query(Call& call) {
    if (!call.expect_args(1, 2)) return;
    if (const auto link = mysql_link_argument(call, 1, OnDemand::connect))
        run_query(call, link, 0, buffering);
}

// A listing's result set, or false after the listing's own warning.
void give_listing(Call& call, MYSQL_RES* listed) {
    if (!listed) return call.fail("Unable to save MySQL query result");
    call.returns(vorn_resource_add(
        std::make_shared<MysqlResult>(LibraryHandle<MYSQL_RES, mysql_free_result>(listed), nullptr)));
}

// The database's statement after the count check and the link, and only then the conversion.
template <const char* statement_head>
void fn_database_statement(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto link = mysql_link_argument(call, 1, OnDemand::connect);
    if (!link) return;
    const String database = call.string(0);
    if (holds_nul(database)) return call.returns(false);
    const String statement = String::concat({statement_head, quoted_identifier(database)});
    call.returns(run_statement(link->connection(), statement));
}

constexpr char create_database[] = "CREATE DATABASE ";
constexpr char drop_database[] = "DROP DATABASE ";

// The low 32 bits of the library's 64-bit counts, as every integer of a script.
Long low_bits(my_ulonglong count) {
    return static_cast<Long>(static_cast<std::uint32_t>(count));
}

// Never connects: without a link these tell of the request's last failed connect.
template <class Give>
void report_link_error(Call& call, Give give) {
    if (!call.expect_args(0, 1)) return;
    if (!call.has(0) && !mysql_default_link) {
        if (mysql_request->connect_errno == 0 && !mysql_request->connect_error) return call.returns(false);
        return call.returns(
            give(mysql_request->connect_error.value_or(String()), mysql_request->connect_errno));
    }
    if (const auto link = mysql_link_argument(call, 0, OnDemand::refuse)) {
        const MysqlError error = link->connection().error();
        call.returns(give(String(error.text), static_cast<Long>(error.number)));
    }
}

template <auto count>
void fn_link_count(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = mysql_link_argument(call, 0, OnDemand::refuse))
        call.returns(low_bits(count(link->connection().handle())));
}

// A handle that never connected has no such text.
template <auto describe>
void fn_link_text(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = mysql_link_argument(call, 0, OnDemand::connect)) {
        const char* text = describe(link->connection().handle());
        call.returns(String(text ? std::string_view(text) : std::string_view()));
    }
}

}  // namespace

void fn_mysql_select_db(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto link = mysql_link_argument(call, 1, OnDemand::connect);
    if (link) call.returns(select_database(link->connection(), call.string(0)));
}

void fn_mysql_create_db(Call& call) {
    fn_database_statement<create_database>(call);
}

void fn_mysql_drop_db(Call& call) {
    fn_database_statement<drop_database>(call);
}

void fn_mysql_query(Call& call) {
    fn_query<Buffering::stored>(call);
}

void fn_mysql_unbuffered_query(Call& call) {
    fn_query<Buffering::unbuffered>(call);
}

// Called by its old name "mysql", it says so first.
void fn_mysql_db_query(Call& call) {
    if (!call.expect_args(2, 3)) return;
    if (ascii::equal_nocase(call.name(), "mysql"))
        vorn_report_error(Level::notice, "%s is deprecated; use mysql_db_query()", call.name());
    const auto link = mysql_link_argument(call, 2, OnDemand::connect);
    if (link) run_query(call, link, 1, Buffering::stored, call.string(0));
}

void fn_mysql_list_dbs(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = mysql_link_argument(call, 0, OnDemand::connect))
        give_listing(call, mysql_list_dbs(link->connection().handle(), nullptr));
}

void fn_mysql_list_tables(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto link = mysql_link_argument(call, 1, OnDemand::connect);
    if (!link) return;
    if (!select_database(link->connection(), call.string(0))) return call.returns(false);
    give_listing(call, mysql_list_tables(link->connection().handle(), nullptr));
}

void fn_mysql_list_fields(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const auto link = mysql_link_argument(call, 2, OnDemand::connect);
    if (!link) return;
    const String database = call.string(0);
    const String table = call.string(1);
    if (holds_nul(table)) return call.returns(false);
    if (!select_database(link->connection(), database)) return call.returns(false);
    if (table.size() > longest_listed_table) return call.fail("Unable to save MySQL query result");
    give_listing(call, mysql_list_fields(link->connection().handle(), table.c_str(), nullptr));
}

void fn_mysql_error(Call& call) {
    report_link_error(call, [](String text, Long /*number*/) { return Value(std::move(text)); });
}

void fn_mysql_errno(Call& call) {
    report_link_error(call, [](const String& /*text*/, Long number) { return Value(number); });
}

void fn_mysql_affected_rows(Call& call) {
    fn_link_count<mysql_affected_rows>(call);
}

void fn_mysql_insert_id(Call& call) {
    fn_link_count<mysql_insert_id>(call);
}

void fn_mysql_get_client_info(Call& call) {
    if (call.expect_args(0)) call.returns(String(mysql_get_client_info()));
}

void fn_mysql_get_host_info(Call& call) {
    fn_link_text<mysql_get_host_info>(call);
}

void fn_mysql_get_server_info(Call& call) {
    fn_link_text<mysql_get_server_info>(call);
}

void fn_mysql_get_proto_info(Call& call) {
    if (!call.expect_args(0, 1)) return;
    if (const auto link = mysql_link_argument(call, 0, OnDemand::connect))
        call.returns(static_cast<Long>(mysql_get_proto_info(link->connection().handle())));
}

// Byte by byte, whatever the link's character set: see the function's documentation.
void fn_mysql_escape_string(Call& call) {
    if (!call.expect_args(1)) return;
    const String text = call.string(0);
    if (text.empty()) return call.returns(text);
    String escaped = String::uninitialized(checked_size(text.size(), 2));
    const unsigned long length = mysql_escape_string(escaped.writable().data(), text.data(), text.size());
    escaped.truncate(length);
    call.returns(std::move(escaped));
}

}  // namespace kiv
