// IPTC-NAA datasets, and the APP13 segment that carries them in a JPEG file.
#pragma once

#include <string_view>
#include <vector>

#include "engine/value/string.h"
#include "main/files/stream.h"

namespace kiv {

struct IptcDataset {
    unsigned char record = 0;
    unsigned char number = 0;
    std::string_view data;  // within the block that was parsed
};

// The datasets from the first of record 2 on, up to the first that is cut short or does not start with 0x1C.
std::vector<IptcDataset> kiv_iptc_datasets(std::string_view block);

// An APP13 segment's 16-bit length counts 28 bytes of header and the data rounded up to an even size.
inline constexpr size_t iptc_embed_limit = 65506;

// Where a copy goes: into a string, to the response, both or neither.
struct EmbedOutput {
    String* copy = nullptr;
    bool to_response = false;
};

// Copies a JPEG file from where `file` stands with `iptc`, at most iptc_embed_limit bytes, in an APP13
// segment right after the first APP0, and without any APP13 that was there. False when the file does not
// start as a JPEG, after its first bytes have been copied. A write to the response can run script code, which
// must not be able to change `iptc` or `file`.
bool kiv_iptc_embed(Stream& file, std::string_view iptc, const EmbedOutput& output);

}  // namespace kiv
