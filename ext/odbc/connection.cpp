// Opening, probing and closing a connection.
#include "ext/odbc/connection.h"

#include <algorithm>
#include <array>

#include "ext/odbc/resources.h"

namespace kiv {
namespace {

constexpr SQLUSMALLINT connection_dead_option = 1209;  // SQL_ATTR_CONNECTION_DEAD, which ODBC 2 lacks
constexpr SQLULEN connection_is_dead = 1;
constexpr size_t probe_size = 32;

}  // namespace

OdbcConnection::OdbcConnection(bool persistent) : persistent_(persistent) {}

std::shared_ptr<OdbcConnection> OdbcConnection::open(const OdbcTarget& target, bool persistent,
                                                     const char*& failed_call) {
    std::shared_ptr<OdbcConnection> connection(new OdbcConnection(persistent));
    SQLHENV environment = SQL_NULL_HENV;
    SQLAllocEnv(&environment);
    connection->environment_.reset(environment);
    SQLHDBC handle = SQL_NULL_HDBC;
    SQLAllocConnect(environment, &handle);
    connection->connection_.reset(handle);
    failed_call = nullptr;
    if (target.cursors != SQL_CUR_USE_DRIVER &&
        SQLSetConnectOption(handle, SQL_ODBC_CURSORS, target.cursors) != SQL_SUCCESS) {
        failed_call = "SQLSetConnectOption";
        return connection;
    }
    const SQLRETURN code = SQLConnect(handle, cli_text(target.source), SQL_NTS, cli_text(target.user),
                                      SQL_NTS, cli_text(target.password), SQL_NTS);
    if (!cli_succeeded(code)) {
        failed_call = "SQLConnect";
        return connection;
    }
    connection->connected_ = true;
    connection->counted_ = OpenLink<OdbcConnection>(!persistent);
    return connection;
}

void OdbcConnection::close() {
    for (const std::weak_ptr<OdbcResult>& held : std::exchange(results_, {})) {
        if (const std::shared_ptr<OdbcResult> result = held.lock()) result->end();
    }
    if (connected_) {
        connected_ = false;
        counted_ = {};
        if (SQLDisconnect(handle()) == SQL_ERROR) {
            SQLTransact(SQL_NULL_HENV, handle(), SQL_ROLLBACK);
            SQLDisconnect(handle());
        }
    }
    connection_.reset();
    environment_.reset();
}

void OdbcConnection::roll_back_open_work() {
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    if (!connected_ || !cli_succeeded(SQLGetConnectOption(handle(), SQL_AUTOCOMMIT, &autocommit)) ||
        autocommit != SQL_AUTOCOMMIT_OFF)
        return;
    SQLTransact(SQL_NULL_HENV, handle(), SQL_ROLLBACK);
}

// A driver may answer the read-only question from memory, so the connection's own verdict, which a failed
// round trip sets, is asked as well.
bool OdbcConnection::answers() {
    if (!connected_) return false;
    std::array<SQLCHAR, probe_size> answer{};
    SQLSMALLINT length = 0;
    if (SQLGetInfo(handle(), SQL_DATA_SOURCE_READ_ONLY, answer.data(), answer.size(), &length) !=
            SQL_SUCCESS ||
        length == 0)
        return false;
    SQLULEN dead = 0;
    return !(cli_succeeded(SQLGetConnectOption(handle(), connection_dead_option, &dead)) &&
             dead == connection_is_dead);
}

void OdbcConnection::add_result(const std::shared_ptr<OdbcResult>& result) {
    std::erase_if(results_, [](const std::weak_ptr<OdbcResult>& held) { return held.expired(); });
    results_.push_back(result);
}

}  // namespace kiv
