/*
 * Runs a libgd writer into memory and copies its buffer into a string; writing bytes to a file is
 * a separate step. Both encode functions share one routine and differ only in what they hand to
 * the relay along with the callback.
 */
#include "ext/gd/encoding.h"

#include <fcntl.h>

#include "engine/module/library_handle.h"
#include "engine/module/library_relay.h"
#include "main/files/access.h"

namespace kiv {
namespace {

template <class Held>
std::optional<std::string> encode_holding(Held held, const LibraryEncoder& encoder) {
    LibraryRelay relay;
    return relay.call(std::move(held), [&]() -> std::optional<std::string> {
        int size = 0;
        // The handle frees libgd's buffer on either return, after the string has copied it.
        const LibraryHandle<void, gdFree> buffer(encoder(&size));
        // A negative size would become a huge length in the cast to size_t.
        if (!buffer || size < 0) return std::nullopt;
        return std::string(static_cast<const char*>(buffer.get()), static_cast<size_t>(size));
    });
}

}  // namespace

std::optional<std::string> kiv_gd_encode(const Resource<GdImage>& image, const LibraryEncoder& encoder) {
    return encode_holding(image, encoder);
}

// The image is the caller's own, which no script can reach.
std::optional<std::string> kiv_gd_encode(const GdImagePointer& /*image*/, const LibraryEncoder& encoder) {
    return encode_holding(nullptr, encoder);
}

bool kiv_gd_write_file(Call& call, const Path& admitted, const char* shown, std::string_view bytes) {
    const Descriptor file = kiv_open_admitted(admitted, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file) {
        call.fail("%s: unable to open '%s' for writing", call.name(), shown);
        return false;
    }
    // O_TRUNC has already emptied the file, so a short write counts as failure.
    if (write_all(file.get(), bytes) != bytes.size()) {
        call.fail("%s: unable to write '%s'", call.name(), shown);
        return false;
    }
    return true;
}

}  // namespace kiv
