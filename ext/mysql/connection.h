// One connection to a MySQL server, which every link id and every unbuffered result on it shares.
//
// The client library's handle stays at one address from mysql_init on (its I/O object points back at it), and
// an unbuffered result reads through it until its last row. So the handle belongs to this object alone, the
// object is shared by whoever uses the handle, and the connection closes when the last of them goes.
#pragma once

#include <mysql.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/module/library_handle.h"
#include "engine/module/resources.h"

namespace kiv {

class MysqlResult;

// Where to connect and as whom. Absent texts go to the library as null.
struct MysqlTarget {
    std::optional<std::string> host;
    std::optional<std::string> user;
    std::optional<std::string> password;
    unsigned port = 0;
    std::optional<std::string> socket;
};

// The library's error of a connect that failed, or of the last statement.
struct MysqlError {
    std::string text;
    unsigned number = 0;
};

// Never reports: the handlers report once the library has returned.
class MysqlConnection {
public:
    // The fresh connection, or why there is none.
    static std::shared_ptr<MysqlConnection> open(const MysqlTarget& target, MysqlError& error);

    MysqlConnection(LibraryHandle<MYSQL, mysql_close> handle, MysqlTarget target)
        : handle_(std::move(handle)), target_(std::move(target)) {}

    MYSQL* handle() const { return handle_.get(); }
    MysqlError error() const { return {mysql_error(handle()), mysql_errno(handle())}; }

    // The calls that wait for the server, which the server's Timeout ends by cutting the connection: the call
    // then fails at once, and the caller's next poll of the interrupt ends the script.
    bool query(std::string_view statement);
    MYSQL_RES* store_result();
    MYSQL_ROW fetch_row(MYSQL_RES* rows);

    // Asks the server for its status. False when the connection is gone: the server has left or dropped it. A
    // link that is busy with an unread result is alive.
    bool answers();

    // Connects again on a fresh handle, which then replaces this one. Never while an unbuffered result may
    // still read through the old one.
    bool reconnect(MysqlError& error);

    // The unbuffered result that this connection's rows go to, while the request that opened it lasts.
    void set_pending(Long id, const std::shared_ptr<MysqlResult>& result);
    std::shared_ptr<MysqlResult> pending(Long& id) const;
    void forget_pending() { pending_.reset(), pending_id_ = 0; }

    // What a persistent link gets at every request end: the request's work is undone and nothing of it is
    // left on the link. Unread rows are read first, or the library would refuse the ROLLBACK.
    void roll_back();

    // Discards what a statement may still have pending, such as the status that follows a procedure's rows.
    void discard_further_results();

private:
    LibraryHandle<MYSQL, mysql_close> handle_;
    MysqlTarget target_;
    std::weak_ptr<MysqlResult> pending_;
    Long pending_id_ = 0;
};

// Texts that the library would read as connection options or a plugin are refused as host names instead.
LibraryHandle<MYSQL, mysql_close> mysql_fresh_handle(const MysqlTarget& target);

}  // namespace kiv
