// pg_connect, pg_pconnect and pg_close: where links come from, and which one is the default.
#include "ext/pgsql/links.h"

#include <array>

#include "engine/core/errors.h"
#include "engine/module/open_links.h"
#include "engine/module/persistent.h"
#include "engine/module/request_links.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/notices.h"
#include "ext/pgsql/settings.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

// The links of this request that are not persistent, for reuse by the same arguments.
RequestLinks<PgsqlLink> request_links;

constexpr const char* probe_statement = "select 1";

// A link of the process. Its request-end hook rolls back whatever the request left open, and a request that
// finds it resets it when libpq knows it to be bad; with auto_reset_persistent on, a probe finds that out.
class PgsqlPersistentLink final : public PersistentObject {
public:
    explicit PgsqlPersistentLink(std::shared_ptr<PgsqlConnection> shared) : connection(std::move(shared)) {}

    bool revive() override {
        if (pgsql_settings->auto_reset_persistent) connection->execute(probe_statement);
        pgsql_install_notice_processor(connection->handle());
        return !connection->bad() || connection->reset();
    }

    bool end_request() override {
        if (connection->roll_back()) return true;
        vorn_report_error(Level::notice, "PostgreSQL cannot set connection to blocking mode");
        return false;
    }

    std::shared_ptr<PgsqlConnection> connection;
};

// The arguments as text, after a count check. The forms that name the same parameters share a key: the
// three-argument form is the four-argument one with empty options, and that the five-argument one with an
// empty tty. No other two lists share one, since each part goes in with its length.
using LinkKey = PersistentKey<PgsqlPersistentLink>;

struct LinkRequest {
    PgsqlTarget target;
    std::optional<LinkKey> key;  // always set once the arguments are read
};

std::optional<LinkRequest> read_request(Call& call) {
    const size_t count = call.count();
    if (count != 1 && count != 3 && count != 4 && count != 5) {
        call.wrong_arg_count();
        return std::nullopt;
    }
    std::array<String, 5> texts;
    for (size_t position = 0; position < count; ++position) texts[position] = call.string(position);
    LinkRequest request;
    PgsqlTarget& target = request.target;
    if (count == 1) {
        target.connection_string = std::string(texts[0].view());
        request.key.emplace(LinkKey({"connection string", *target.connection_string}));
        return request;
    }
    target.host = texts[0].view();
    target.port = texts[1].view();
    target.database = texts[count - 1].view();
    if (count >= 4) target.options = texts[2].view();
    if (count == 5) target.tty = texts[3].view();
    request.key.emplace(
        LinkKey({"parameters", target.host, target.port, target.options, target.tty, target.database}));
    return request;
}

// libpq would see a text cut at its NUL, and a suffix that the script added to outside input would be lost.
std::shared_ptr<PgsqlConnection> open_connection(Call& call, const PgsqlTarget& target) {
    std::string error;
    std::shared_ptr<PgsqlConnection> connection;
    if (holds_nul(target.connection_string.value_or("")) || holds_nul(target.host) ||
        holds_nul(target.port) || holds_nul(target.options) || holds_nul(target.tty) ||
        holds_nul(target.database)) {
        error = "argument holds a NUL byte";
    } else {
        connection = PgsqlConnection::open(target, error);
    }
    pgsql_log_notices();
    // libpq's text goes through "%s": a server's words are no format.
    if (!connection)
        vorn_report_error(Level::warning, "%s() unable to connect to PostgreSQL server: %s", call.name(),
                          error.c_str());
    return connection;
}

bool refuse_beyond_limits(Call& call, bool persistent) {
    const PgsqlSettings& settings = *pgsql_settings;
    if (vorn_link_limit_reached(pgsql_link_count(), settings.max_links)) {
        vorn_report_error(Level::warning, "%s() cannot create new link. Too many open links (%d)",
                          call.name(), pgsql_link_count());
        return true;
    }
    if (persistent && vorn_link_limit_reached(pgsql_persistent_count(), settings.max_persistent)) {
        vorn_report_error(Level::warning, "%s() cannot create new link. Too many open persistent links (%d)",
                          call.name(), pgsql_persistent_count());
        return true;
    }
    return false;
}

// Each reuse is a new id for the same connection.
Value persistent_link(Call& call, const LinkRequest& request) {
    const LinkKey& key = *request.key;
    const PersistentLookup<PgsqlPersistentLink> found = vorn_persistent_find(key);
    pgsql_log_notices();
    if (found.was_dead) {
        vorn_report_error(Level::warning, "%s() PostgreSQL link lost, unable to reconnect", call.name());
        return false;
    }
    std::shared_ptr<PgsqlConnection> connection = found ? found.object->connection : nullptr;
    if (!connection) {
        if (refuse_beyond_limits(call, true)) return false;
        connection = open_connection(call, request.target);
        if (!connection) return false;
        vorn_persistent_add(key, std::make_shared<PgsqlPersistentLink>(connection));
    }
    return vorn_resource_add(std::make_shared<PgsqlLink>(std::move(connection), true));
}

// Within a request the same arguments give the same id, with one more reference.
Value request_link(Call& call, const LinkRequest& request) {
    if (std::optional<Value> known = request_links.find(request.key->text())) return std::move(*known);
    if (refuse_beyond_limits(call, false)) return false;
    std::shared_ptr<PgsqlConnection> connection = open_connection(call, request.target);
    if (!connection) return false;
    Value link = vorn_resource_add(std::make_shared<PgsqlLink>(std::move(connection), false));
    request_links.remember(request.key->text(), link.as_long());
    return link;
}

void connect(Call& call, bool persistent) {
    const std::optional<LinkRequest> request = read_request(call);
    if (!request) return;
    Value link = persistent && pgsql_settings->allow_persistent ? persistent_link(call, *request)
                                                                : request_link(call, *request);
    if (link.is_resource()) pgsql_default_link.set(link.as_long());
    call.returns(std::move(link));
}

void report_no_default_link(const Call& call) {
    vorn_report_error(Level::warning, "%s() no PostgreSQL link opened yet", call.name());
}

}  // namespace

DefaultResource<PgsqlLink> pgsql_default_link(report_no_default_link);

Long pgsql_persistent_count() {
    return static_cast<Long>(vorn_persistent_count<PgsqlPersistentLink>());
}

Long pgsql_link_count() {
    return pgsql_persistent_count() + OpenLink<PgsqlLink>::count();
}

Resource<PgsqlLink> pgsql_link_argument(Call& call, size_t position) {
    pgsql_log_notices();
    return call.resource_or_default(position, pgsql_default_link);
}

void fn_pg_connect(Call& call) {
    connect(call, false);
}

void fn_pg_pconnect(Call& call) {
    connect(call, true);
}

// The id closes when its last holder lets go: the script's variable, and the default link when it is that.
// A persistent link's connection stays in the pool.
void fn_pg_close(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const Resource<PgsqlLink> link = pgsql_link_argument(call, 0);
    if (!link) return;
    if (call.has(0)) {
        pgsql_default_link.close(link);
    } else {
        pgsql_default_link.clear();
    }
    call.returns(true);
}

bool pgsql_refuses_statement(Call& call, std::string_view statement) {
    if (!holds_nul(statement)) return false;
    call.fail("%s() query failed:  statement holds a NUL byte", call.name());
    return true;
}

}  // namespace kiv
