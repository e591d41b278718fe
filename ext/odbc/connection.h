// One connection to a data source, which every link id that names it and every result on it share.
//
// The connection owns its environment and connection handles, and knows the results made on it: when it
// closes, each of them drops its statement first, so that no statement outlives the connection it belongs to,
// and a result that a script still holds is then refused by every lookup. Nothing here reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/types.h"
#include "engine/module/open_links.h"
#include "ext/odbc/interface.h"

namespace kiv {

class OdbcResult;
class OdbcLink;

// What a connect names. The cursor option picks the driver manager's cursor library (SQL_ODBC_CURSORS).
struct OdbcTarget {
    std::string source;
    std::string user;
    std::string password;
    SQLULEN cursors = SQL_CUR_USE_DRIVER;
};

class OdbcConnection {
public:
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;
    ~OdbcConnection() { close(); }

    // A new connection, which may have failed: `failed_call` then names the call that did, and the caller
    // reports the diagnostic that its handles still hold before it lets the object go.
    static std::shared_ptr<OdbcConnection> open(const OdbcTarget& target, bool persistent,
                                                const char*& failed_call);

    SQLHENV environment() const { return environment_.get(); }
    SQLHDBC handle() const { return connection_.get(); }
    bool persistent() const { return persistent_; }
    bool closed() const { return !connected_; }

    // Ends every result on the connection, then disconnects, rolling back a transaction that would keep it
    // from doing so, and frees the handles.
    void close();

    // Rolls back what a transaction left open when autocommit is off, so that no request's work is
    // committed or lost by the next one that the link serves.
    void roll_back_open_work();

    // The liveness probe of a persistent link. A driver that does not say whether the connection is dead
    // counts it as alive.
    bool answers();

    // Where the pool keeps a persistent connection.
    std::string pool_key;

    // The last error on this connection, for odbc_error and odbc_errormsg with a link.
    std::string state;
    std::string message;

    void add_result(const std::shared_ptr<OdbcResult>& result);

    // The link id of the request that last connected to this connection persistently: closing that id, and no
    // other, closes the connection for good.
    void set_newest(const std::shared_ptr<OdbcLink>& link) { newest_ = link; }
    bool is_newest(const OdbcLink& link) const { return newest_.lock().get() == &link; }

private:
    explicit OdbcConnection(bool persistent);

    CliEnvironment environment_;
    CliConnection connection_;
    bool connected_ = false;
    bool persistent_;
    std::vector<std::weak_ptr<OdbcResult>> results_;
    std::weak_ptr<OdbcLink> newest_;
    OpenLink<OdbcConnection> counted_;  // an ordinary connection, while it is connected
};

}  // namespace kiv
