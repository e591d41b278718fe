// The links that a request has opened, by the arguments they were opened with, so that the same arguments
// give the same link again within the request (mysql_connect, pg_connect, odbc_connect):
//
//     RequestLinks<MysqlLink> request_links;
//     if (const std::optional<Value> known = request_links.find(key.text())) return *known;
//     ... connect ...
//     request_links.remember(key.text(), link.as_long());
//
// Each request starts with none.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/unit_state.h"
#include "engine/module/resources.h"

namespace kiv {

template <class T>
class RequestLinks {
public:
    // Whether a link that is still open may serve again; without it, every open one may.
    using Usable = bool (*)(const T& link);

    constexpr explicit RequestLinks(Usable usable = nullptr) : usable_(usable) {}

    // A Value that holds the link that the key named, once more; none when it has gone or may not serve, and
    // the key is then forgotten. Ids are not reused within a request, so an id that is still open is that
    // link.
    std::optional<Value> find(std::string_view key) {
        auto& ids = *ids_;
        const auto found = ids.find(key);
        if (found == ids.end()) return std::nullopt;
        const Resource<T> link = vorn_resource_find<T>(found->second);
        if (link && (usable_ == nullptr || usable_(*link))) return vorn_resource_value(found->second);
        ids.erase(found);
        return std::nullopt;
    }

    // A later link under the same key takes the key over.
    void remember(std::string_view key, Long id) { ids_->insert_or_assign(std::string(key), id); }

private:
    RequestLocal<std::map<std::string, Long, std::less<>>> ids_;
    Usable usable_;
};

}  // namespace kiv
