/*
 * Keeps one constant table of formats, each a name with its opening function, which is searched by
 * name or listed whole.
 */
#include "ext/dba/handlers.h"

#include <algorithm>

#include "engine/core/ascii.h"
#include "ext/dba/gdbm_file.h"

namespace kiv {
namespace {

constexpr DbaHandler handlers[] = {
    {"gdbm", dba_open_gdbm},
};

}  // namespace

const DbaHandler* dba_find_handler(std::string_view name) {
    const auto named = [&](const DbaHandler& handler) { return ascii::equal_nocase(handler.name, name); };
    const auto found = std::ranges::find_if(handlers, named);
    // Points into the table itself, so the caller must not free it.
    return found != std::end(handlers) ? &*found : nullptr;
}

std::span<const DbaHandler> dba_handlers() {
    return handlers;
}

}  // namespace kiv
