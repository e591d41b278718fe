// odbc_connect, odbc_pconnect, odbc_close and odbc_close_all: where links come from and how they end.
#include "ext/odbc/links.h"

#include "engine/core/errors.h"
#include "engine/module/open_links.h"
#include "engine/module/persistent.h"
#include "engine/module/request_links.h"
#include "engine/value/number_text.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/settings.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

// A link whose connection odbc_close ended is not given again.
RequestLinks<OdbcLink> request_links([](const OdbcLink& link) { return !link.connection().closed(); });

// A link of the process, which the request that finds it probes first when odbc.check_persistent is on, and
// which rolls back at the end of each request what a transaction left open.
class OdbcPersistentLink final : public PersistentObject {
public:
    explicit OdbcPersistentLink(std::shared_ptr<OdbcConnection> shared) : connection(std::move(shared)) {}

    bool revive() override {
        if (connection->closed()) return false;
        if (odbc_settings->check_persistent == 0 || connection->answers()) return true;
        connection->close();
        return false;
    }

    bool end_request() override {
        connection->roll_back_open_work();
        return true;
    }

    std::shared_ptr<OdbcConnection> connection;
};

using LinkKey = PersistentKey<OdbcPersistentLink>;

// Each part with its length, so that no two logins share a key.
LinkKey key_of(const OdbcTarget& target) {
    return LinkKey({target.source, target.user, target.password, std::to_string(target.cursors)});
}

// The driver manager takes the texts up to their first NUL, which would name another login.
std::optional<OdbcTarget> read_target(Call& call) {
    if (!call.expect_args(3, 4)) return std::nullopt;
    OdbcTarget target;
    if (call.has(3)) {
        const Long option = call.integer(3);
        if (static_cast<std::uint32_t>(option) > SQL_CUR_USE_DRIVER) {
            call.fail("odbc: Invalid Cursor type (%d)", option);
            return std::nullopt;
        }
        target.cursors = static_cast<SQLULEN>(option);
    }
    target.source = call.string(0).view();
    target.user = call.string(1).view();
    target.password = call.string(2).view();
    if (holds_nul(target.source) || holds_nul(target.user) || holds_nul(target.password)) {
        call.fail("odbc: Data source, user and password cannot hold a NUL byte");
        return std::nullopt;
    }
    return target;
}

// A failed connect leaves its diagnostic in the request's last error.
std::shared_ptr<OdbcConnection> open_connection(const OdbcTarget& target, bool persistent) {
    const char* failed_call = nullptr;
    std::shared_ptr<OdbcConnection> connection = OdbcConnection::open(target, persistent, failed_call);
    if (failed_call == nullptr) return connection;
    odbc_sql_error(connection.get(), SQL_NULL_HSTMT, failed_call);
    return nullptr;
}

Long persistent_count() {
    return static_cast<Long>(vorn_persistent_count<OdbcPersistentLink>());
}

// A link found dead has left the pool already, and the counters with it; so the limits are checked afresh.
Value persistent_link(const OdbcTarget& target) {
    const LinkKey key = key_of(target);
    std::shared_ptr<OdbcConnection> connection;
    if (const PersistentLookup<OdbcPersistentLink> found = vorn_persistent_find(key))
        connection = found.object->connection;
    if (!connection) {
        const OdbcSettings& settings = *odbc_settings;
        if (vorn_link_limit_reached(odbc_link_count(), settings.max_links)) {
            vorn_report_error(Level::warning, "odbc: Too many open links (%d)", odbc_link_count());
            return false;
        }
        if (vorn_link_limit_reached(persistent_count(), settings.max_persistent)) {
            vorn_report_error(Level::warning, "odbc: Too many open persistent links (%d)",
                              persistent_count());
            return false;
        }
        connection = open_connection(target, true);
        if (!connection) return false;
        connection->pool_key = key.text();
        vorn_persistent_add(key, std::make_shared<OdbcPersistentLink>(connection));
    }
    const auto link = std::make_shared<OdbcLink>(connection);
    connection->set_newest(link);
    return odbc_add_link(link);
}

// Within a request the same arguments give the same id, with one more reference.
Value request_link(const OdbcTarget& target) {
    const std::string key = key_of(target).text();
    if (std::optional<Value> known = request_links.find(key)) return std::move(*known);
    if (vorn_link_limit_reached(odbc_link_count(), odbc_settings->max_links)) {
        vorn_report_error(Level::warning, "ODBC:  Too many open connections (%d)", odbc_link_count());
        return false;
    }
    std::shared_ptr<OdbcConnection> connection = open_connection(target, false);
    if (!connection) return false;
    Value link = odbc_add_link(std::make_shared<OdbcLink>(std::move(connection)));
    request_links.remember(key, link.as_long());
    return link;
}

void connect(Call& call, bool persistent) {
    const std::optional<OdbcTarget> target = read_target(call);
    if (!target) return;
    call.returns(persistent && odbc_settings->allow_persistent > 0 ? persistent_link(*target)
                                                                   : request_link(*target));
}

// Closing the id that last connected persistently closes the connection for good, and takes it out of the
// pool; every other id that names it is then refused as well.
void close_for_good(const OdbcLink& link) {
    OdbcConnection& connection = link.connection();
    if (!link.persistent() || !connection.is_newest(link)) return;
    connection.close();
    vorn_persistent_remove_if(LinkKey::of_text(connection.pool_key), [&](const OdbcPersistentLink& pooled) {
        return pooled.connection.get() == &connection;
    });
}

void end_results_of(const OdbcConnection& connection) {
    for (const Long id : std::vector<Long>(odbc_request->ids)) {
        if (const Resource<OdbcResult> result = vorn_resource_find<OdbcResult>(id);
            result && &result->connection() == &connection)
            result->end();
    }
}

}  // namespace

Long odbc_link_count() {
    return persistent_count() + OpenLink<OdbcConnection>::count();
}

Long odbc_persistent_count() {
    return persistent_count();
}

void fn_odbc_connect(Call& call) {
    connect(call, false);
}

void fn_odbc_pconnect(Call& call) {
    connect(call, true);
}

// The results made by odbc_exec and odbc_prepare hold a reference of their own on the link's id, which only
// the request's end gives back: an ordinary link on which a statement ran stays open until then.
void fn_odbc_close(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcLink> link = odbc_link_argument(call, 0);
    if (!link) return;
    end_results_of(link->connection());
    close_for_good(*link);
    link.close();
}

void fn_odbc_close_all(Call& call) {
    if (!call.expect_args(0)) return;
    const std::vector<Long> ids = odbc_request->ids;
    for (const Long id : ids) {
        if (const Resource<OdbcResult> result = vorn_resource_find<OdbcResult>(id)) result->end();
    }
    for (const Long id : ids) {
        const Resource<OdbcLink> link = vorn_resource_find<OdbcLink>(id);
        if (!link || link->connection().closed()) continue;
        close_for_good(*link);
        link.close();
    }
}

}  // namespace kiv
