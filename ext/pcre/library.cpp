/*
 * Asks PCRE2 for the text of an error code and for the library's version, each written into a
 * zeroed 256-byte buffer and returned up to its NUL.
 */
#include "ext/pcre/library.h"

#include <array>

namespace kiv {
namespace {

using TextBuffer = std::array<char, 256>;

}  // namespace

std::string pcre_error_text(int code) {
    TextBuffer text{};
    pcre2_get_error_message(code, reinterpret_cast<PCRE2_UCHAR*>(text.data()), text.size());
    return text.data();
}

std::string pcre_version_text() {
    TextBuffer text{};
    pcre2_config(PCRE2_CONFIG_VERSION, text.data());
    return text.data();
}

}  // namespace kiv
