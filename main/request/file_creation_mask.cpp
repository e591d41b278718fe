#include "main/request/file_creation_mask.h"

#include <sys/stat.h>

#include <optional>

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

struct ServerMask {
    std::optional<mode_t> replaced;

    ~ServerMask() {
        if (replaced) umask(*replaced);
    }
};

RequestLocal<ServerMask> server_mask;

}  // namespace

// The mask can be read only by setting it.
mode_t file_creation_mask() {
    const mode_t mask = umask(S_IRWXG | S_IRWXO);
    umask(mask);
    return mask;
}

void kiv_change_file_creation_mask(mode_t mask) {
    const mode_t before = umask(mask);
    if (!server_mask->replaced) server_mask->replaced = before;
}

}  // namespace kiv
