// Patterns as scripts write them, between delimiters and with modifier letters, and their compiled form.
#pragma once

#include "engine/value/string.h"
#include "ext/pcre/library.h"

namespace kiv {

struct PcrePattern {
    PcreOwner<const std::uint8_t> tables;  // of the locale, unless that is "C"; the code points into them
    PcreOwner<pcre2_code> code;
    std::uint32_t group_count = 0;  // with the whole match
    size_t code_size = 0;
    size_t machine_code_size = 0;
    bool is_utf8 = false;
    bool evaluates_replacement = false;
    bool searches_in_windows = false;  // a search may go through its start positions a stretch at a time
    bool polls_in_callouts = false;    // its steps can be long, so it stops in a callout when the time is up

    size_t footprint() const { return code_size + machine_code_size; }
};

using SharedPattern = std::shared_ptr<const PcrePattern>;

// Null after a warning.
SharedPattern kiv_pcre_get_compiled_regex(const String& text);

}  // namespace kiv
