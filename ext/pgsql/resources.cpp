// What a link counts of itself, apart from any script function.
#include "ext/pgsql/resources.h"

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

// Process state, so that the links that the request's end closes can still count themselves out.
ProcessLocal<Long> open_links;

}  // namespace

PgsqlLink::PgsqlLink(std::shared_ptr<PgsqlConnection> connection, bool persistent)
    : connection_(std::move(connection)), persistent_(persistent) {
    if (!persistent_) ++*open_links;
}

PgsqlLink::~PgsqlLink() {
    if (!persistent_) --*open_links;
}

Long pgsql_open_links() {
    return *open_links;
}

}  // namespace kiv
