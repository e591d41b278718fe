// The default link of a request, and the persistent links of the process.
#include "engine/core/errors.h"
#include "ext/mysql/links.h"
#include "ext/mysql/settings.h"

namespace kiv {
namespace {

// An id of 0 means that the request has no default link; any other id stands for one reference
// that this slot holds.
struct DefaultLink {
    Long id = 0;
};

RequestLocal<DefaultLink> default_link;

// An entry of the process's list of persistent objects.
class MysqlPersistentLink final : public ResourceObject {
public:
    explicit MysqlPersistentLink(std::shared_ptr<MysqlConnection> shared) : connection(std::move(shared)) {}
    const char* type_name() const override { return "mysql link persistent"; }

    // Shared with the links that requests open on it, so the connection outlives the removal of
    // this entry while one of them still holds it.
    std::shared_ptr<MysqlConnection> connection;
};

}  // namespace

// Retains before releasing, since both can be the same id.
void mysql_set_default_link(Long id) {
    // With the same id held once, the count goes 1, 2, 1; releasing first would take it to 0 and
    // close the link being set.
    vorn_resource_retain(id);
    if (default_link->id != 0) vorn_resource_release(default_link->id);
    default_link->id = id;
}

void mysql_clear_default_link() {
    // The id is zeroed before the release, so nothing that runs during the release can find a
    // default link that is going away.
    if (const Long id = std::exchange(default_link->id, 0)) vorn_resource_release(id);
}

Long mysql_default_link_id() {
    return default_link->id;
}

Resource<MysqlLink> mysql_default_link() {
    if (default_link->id == 0) {
        report_unusable_resource(nullptr, MysqlLink::resource_label);
        return {};
    }
    return vorn_resource_lookup_checked<MysqlLink>(default_link->id);
}

Resource<MysqlLink> mysql_link_argument(Call& call, size_t position, OnDemand on_demand) {
    // An argument that is given decides alone: if it is no usable link, the default is not tried
    // instead.
    if (call.has(position)) return call.resource<MysqlLink>(position);
    if (default_link->id == 0 && on_demand == OnDemand::connect) {
        // An empty argument list makes the connect use the configured host, user and password,
        // while its messages still carry the name of the calling function.
        Call defaults(call.name(), {});
        mysql_connect(defaults, false);
    }
    // Tested again because a connect that failed leaves the id at 0.
    if (default_link->id == 0) {
        vorn_report_error(Level::warning, "MySQL:  A link to the server could not be established");
        call.returns(false);
        return {};
    }
    return vorn_resource_lookup_checked<MysqlLink>(default_link->id);
}

std::shared_ptr<MysqlConnection> mysql_find_persistent(const std::string& key) {
    const auto* entry = vorn_persistent_list().find(key);
    // The list is shared with other kinds of objects, so a key held by another kind gives null,
    // just like an absent key.
    const auto* link = entry ? dynamic_cast<MysqlPersistentLink*>(entry->get()) : nullptr;
    return link ? link->connection : nullptr;
}

void mysql_add_persistent(const std::string& key, std::shared_ptr<MysqlConnection> connection) {
    vorn_persistent_list().set(key, std::make_shared<MysqlPersistentLink>(std::move(connection)));
}

void mysql_remove_persistent(const std::string& key) {
    vorn_persistent_list().remove(key);
}

// Every persistent link of the process, used by this request or not.
void mysql_roll_back_persistent() {
    for (const auto& entry : vorn_persistent_list())
        if (auto* link = dynamic_cast<MysqlPersistentLink*>(entry.value.get())) link->connection->roll_back();
}

Long mysql_persistent_count() {
    Long count = 0;
    // Counted afresh on each call, by type, so entries of other kinds don't use up the limit.
    for (const auto& entry : vorn_persistent_list())
        if (dynamic_cast<MysqlPersistentLink*>(entry.value.get())) ++count;
    return count;
}

}  // namespace kiv
