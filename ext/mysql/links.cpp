// mysql_connect, mysql_pconnect and mysql_close: where links come from, and which one is the default.
#include "ext/mysql/links.h"

#include <errmsg.h>

#include "engine/core/errors.h"
#include "engine/module/open_links.h"
#include "engine/module/persistent.h"
#include "engine/module/request_links.h"
#include "engine/value/number_text.h"
#include "ext/mysql/functions.h"
#include "ext/mysql/result.h"
#include "ext/mysql/settings.h"
#include "main/core_settings.h"
#include "main/files/script_owner.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

// The links of this request that are not persistent, for reuse by the same arguments.
RequestLinks<MysqlLink> request_links;

// A host given as "name:/path" names a socket, and then this port, whatever the settings say.
constexpr unsigned socket_path_port = 3306;

// What the script asked for, before the host text is split.
struct LinkRequest {
    std::optional<std::string> host;
    std::optional<std::string> user;
    std::optional<std::string> password;
    bool new_link = false;
};

// Read as atoi does; no digits read as 0, which the library takes for its default port.
unsigned leading_port(std::string_view text) {
    return static_cast<unsigned>(read_long(text).value);
}

// "name", "name:port", "name:port:socket" or "name:/socket", split at the first ":".
MysqlTarget target_of(const LinkRequest& request) {
    MysqlTarget target{.host = request.host, .user = request.user, .password = request.password};
    target.socket = mysql_settings->default_socket;
    target.port = static_cast<unsigned>(mysql_settings->default_port);
    const size_t colon = request.host ? request.host->find(':') : std::string::npos;
    if (colon == std::string::npos) return target;

    const std::string rest = request.host->substr(colon + 1);
    target.host = request.host->substr(0, colon);
    if (rest.starts_with('/')) {
        target.port = socket_path_port;
        target.socket = rest;
        return target;
    }
    target.port = leading_port(rest);
    if (const size_t second = rest.find(':'); second != std::string::npos)
        target.socket = rest.substr(second + 1);
    return target;
}

// A link of the process, which its request-end hook rolls back, and which reconnects when a request finds
// that its server has dropped it.
class MysqlPersistentLink final : public PersistentObject {
public:
    explicit MysqlPersistentLink(std::shared_ptr<MysqlConnection> shared) : connection(std::move(shared)) {}

    bool revive() override {
        MysqlError ignored;
        return connection->answers() || connection->reconnect(ignored);
    }

    bool end_request() override {
        connection->roll_back();
        return true;
    }

    std::shared_ptr<MysqlConnection> connection;
};

// The host as the script wrote it and the port and socket that apply, which settings of a directory or a
// script can change; each part with its length, so that no two logins share a key.
using LinkKey = PersistentKey<MysqlPersistentLink>;

LinkKey key_of(const LinkRequest& request, const MysqlTarget& target) {
    return LinkKey({request.host.value_or(""), request.user.value_or(""), request.password.value_or(""),
                    std::to_string(target.port), target.socket.value_or("")});
}

// Under SQL safe mode every connect goes to the local server as the script's owner, without a password.
std::optional<LinkRequest> read_request(Call& call) {
    if (!call.expect_args(0, 4)) return std::nullopt;
    if (core_settings->sql_safe_mode) {
        if (call.count() > 0)
            vorn_report_error(Level::notice,
                              "SQL safe mode in effect - ignoring host/user/password information");
        return LinkRequest{.user = std::string(kiv_script_owner_name().view())};
    }
    LinkRequest request{.host = mysql_settings->default_host,
                        .user = mysql_settings->default_user,
                        .password = mysql_settings->default_password};
    std::optional<std::string>* const texts[] = {&request.host, &request.user, &request.password};
    for (size_t position = 0; position < std::size(texts) && call.has(position); ++position)
        *texts[position] = std::string(call.string(position).view());
    request.new_link = call.boolean_or(3, false);
    return request;
}

// The library would see a text cut at its NUL, and a suffix that the script added would be lost.
std::shared_ptr<MysqlConnection> open_connection(const MysqlTarget& target, MysqlError& error) {
    if (holds_nul(target.host.value_or("")) || holds_nul(target.user.value_or("")) ||
        holds_nul(target.password.value_or("")) || holds_nul(target.socket.value_or(""))) {
        error = {"argument holds a NUL byte", CR_UNKNOWN_ERROR};
        return nullptr;
    }
    return MysqlConnection::open(target, error);
}

// The library's text goes through "%s": a server's words are no format.
void note_refusal(const MysqlError& error, bool persistent) {
    mysql_request->connect_error = String(error.text);
    mysql_request->connect_errno = static_cast<Long>(error.number);
    vorn_report_error(Level::warning, "%s", error.text.c_str());
    if (!persistent) vorn_report_error(Level::warning, "MySQL Connection Failed: %s\n", error.text.c_str());
}

bool refuse_beyond_limits(bool persistent) {
    const MysqlSettings& settings = *mysql_settings;
    if (vorn_link_limit_reached(mysql_link_count(), settings.max_links)) {
        vorn_report_error(Level::warning, "MySQL:  Too many open links (%d)", mysql_link_count());
        return true;
    }
    if (persistent && vorn_link_limit_reached(mysql_persistent_count(), settings.max_persistent)) {
        vorn_report_error(Level::warning, "MySQL:  Too many open persistent links (%d)",
                          mysql_persistent_count());
        return true;
    }
    return false;
}

// A link found dead is connected afresh, unless an unbuffered result of this request still reads through it.
Value persistent_link(const LinkKey& key, const MysqlTarget& target) {
    const PersistentLookup<MysqlPersistentLink> found = vorn_persistent_find(key);
    if (found.was_dead) {
        vorn_report_error(Level::warning, "MySQL:  Link to server lost, unable to reconnect");
        return false;
    }
    std::shared_ptr<MysqlConnection> connection = found ? found.object->connection : nullptr;
    if (!connection) {
        if (refuse_beyond_limits(true)) return false;
        MysqlError error;
        connection = open_connection(target, error);
        if (!connection) {
            note_refusal(error, true);
            return false;
        }
        vorn_persistent_add(key, std::make_shared<MysqlPersistentLink>(connection));
    }
    return vorn_resource_add(std::make_shared<MysqlLink>(std::move(connection), true));
}

// Within a request the same arguments give the same link, unless the script asks for a new one.
Value request_link(const std::string& key, const MysqlTarget& target, bool new_link) {
    if (!new_link) {
        if (std::optional<Value> known = request_links.find(key)) return std::move(*known);
    }
    if (refuse_beyond_limits(false)) return false;
    MysqlError error;
    std::shared_ptr<MysqlConnection> connection = open_connection(target, error);
    if (!connection) {
        note_refusal(error, false);
        return false;
    }
    Value link = vorn_resource_add(std::make_shared<MysqlLink>(std::move(connection), false));
    request_links.remember(key, link.as_long());
    return link;
}

}  // namespace

Value mysql_connect(Call& call, bool persistent) {
    const std::optional<LinkRequest> request = read_request(call);
    if (!request) return Value();
    const MysqlTarget target = target_of(*request);
    const LinkKey key = key_of(*request, target);
    Value link = persistent && mysql_settings->allow_persistent != 0
                     ? persistent_link(key, target)
                     : request_link(key.text(), target, request->new_link);
    if (link.is_resource()) mysql_default_link.set(link.as_long());
    return link;
}

void fn_mysql_connect(Call& call) {
    call.returns(mysql_connect(call, false));
}

void fn_mysql_pconnect(Call& call) {
    call.returns(mysql_connect(call, true));
}

DefaultResource<MysqlLink> mysql_default_link;

Long mysql_persistent_count() {
    return static_cast<Long>(vorn_persistent_count<MysqlPersistentLink>());
}

// Without an argument, or when the script has no default link yet, functions that may connect do so with the
// default settings; the connect's result is dropped, so that the default link is the new link's only holder.
Resource<MysqlLink> mysql_link_argument(Call& call, size_t position, OnDemand on_demand) {
    if (call.has(position)) return call.resource<MysqlLink>(position);
    if (!mysql_default_link && on_demand == OnDemand::connect) {
        Call defaults(call.name(), {});
        mysql_connect(defaults, false);
    }
    if (!mysql_default_link) {
        vorn_report_error(Level::warning, "MySQL:  A link to the server could not be established");
        call.returns(false);
        return {};
    }
    return call.resource_or_default(position, mysql_default_link);
}

// The id closes when its last holder lets go: the script's variable, and the default link when it is that.
void fn_mysql_close(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const Resource<MysqlLink> link = call.resource_or_default(0, mysql_default_link);
    if (!link) return;
    if (call.has(0)) {
        mysql_default_link.close(link);
    } else {
        mysql_default_link.clear();
    }
    call.returns(true);
}

}  // namespace kiv
