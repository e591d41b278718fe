// Opening, probing, reconnecting and cleaning a connection through the client library.
#include "ext/mysql/connection.h"

#include <errmsg.h>

#include "ext/mysql/result.h"
#include "ext/mysql/server_wait.h"

namespace kiv {
namespace {

constexpr std::string_view rollback_statement = "ROLLBACK";

const char* text_or_null(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace

// The library reads a host with ";" or "=" as a connection string, and "name://" as a plugin to load. Given
// as an option instead, any such text is only a name that no server has.
LibraryHandle<MYSQL, mysql_close> mysql_fresh_handle(const MysqlTarget& target) {
    LibraryHandle<MYSQL, mysql_close> handle(mysql_init(nullptr));
    if (!handle) return handle;
    const my_bool no = 0;
    mysql_optionsv(handle.get(), MYSQL_OPT_RECONNECT, &no);
    mysql_optionsv(handle.get(), MYSQL_OPT_NONBLOCK, 0);
    if (target.host && !target.host->empty())
        mysql_optionsv(handle.get(), MARIADB_OPT_HOST, target.host->c_str());
    return handle;
}

std::shared_ptr<MysqlConnection> MysqlConnection::open(const MysqlTarget& target, MysqlError& error) {
    LibraryHandle<MYSQL, mysql_close> handle = mysql_fresh_handle(target);
    if (!handle) {
        error = {"Out of memory", CR_OUT_OF_MEMORY};
        return nullptr;
    }
    if (mysql_real_connect(handle.get(), nullptr, text_or_null(target.user), text_or_null(target.password),
                           nullptr, target.port, text_or_null(target.socket), 0) == nullptr) {
        error = {mysql_error(handle.get()), mysql_errno(handle.get())};
        return nullptr;
    }
    // Local files are never sent, past the checks that scripts are held to, also not to a hostile server that
    // asks for one at any statement. Refused by the library itself, as soon as the link exists.
    const unsigned int off = 0;
    mysql_optionsv(handle.get(), MYSQL_OPT_LOCAL_INFILE, &off);
    return std::make_shared<MysqlConnection>(std::move(handle), target);
}

bool MysqlConnection::query(std::string_view statement) {
    int failed = 0;
    mysql_wait_out(
        handle(),
        [&] { return mysql_real_query_start(&failed, handle(), statement.data(), statement.size()); },
        [&](int ready) { return mysql_real_query_cont(&failed, handle(), ready); });
    return failed == 0;
}

MYSQL_RES* MysqlConnection::store_result() {
    MYSQL_RES* rows = nullptr;
    mysql_wait_out(
        handle(), [&] { return mysql_store_result_start(&rows, handle()); },
        [&](int ready) { return mysql_store_result_cont(&rows, handle(), ready); });
    return rows;
}

MYSQL_ROW MysqlConnection::fetch_row(MYSQL_RES* rows) {
    MYSQL_ROW row = nullptr;
    mysql_wait_out(
        handle(), [&] { return mysql_fetch_row_start(&row, rows); },
        [&](int ready) { return mysql_fetch_row_cont(&row, rows, ready); });
    return row;
}

// On failure the library gives its error text in place of the status, so only the number tells.
bool MysqlConnection::answers() {
    mysql_stat(handle());
    const unsigned number = mysql_errno(handle());
    return number != CR_SERVER_GONE_ERROR && number != CR_SERVER_LOST;
}

bool MysqlConnection::reconnect(MysqlError& error) {
    std::shared_ptr<MysqlConnection> fresh = open(target_, error);
    if (!fresh) return false;
    handle_ = std::move(fresh->handle_);
    forget_pending();
    return true;
}

void MysqlConnection::set_pending(Long id, const std::shared_ptr<MysqlResult>& result) {
    pending_ = result;
    pending_id_ = id;
}

std::shared_ptr<MysqlResult> MysqlConnection::pending(Long& id) const {
    id = pending_id_;
    return pending_.lock();
}

void MysqlConnection::discard_further_results() {
    for (;;) {
        int status = -1;
        if (mysql_more_results(handle())) {
            mysql_wait_out(
                handle(), [&] { return mysql_next_result_start(&status, handle()); },
                [&](int ready) { return mysql_next_result_cont(&status, handle(), ready); });
        }
        if (status != 0) return;
        LibraryHandle<MYSQL_RES, mysql_free_result> further(store_result());
    }
}

void MysqlConnection::roll_back() {
    if (const std::shared_ptr<MysqlResult> result = pending_.lock()) result->read_to_end();
    forget_pending();
    discard_further_results();
    query(rollback_statement);
}

}  // namespace kiv
