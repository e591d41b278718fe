/*
 * Adds and removes the quoting that `magic_quotes_sybase` selects. The setting is read anew in
 * each call, so a text comes back unchanged only if it is the same for adding and stripping.
 * Adding counts the bytes to quote and then fills a new string of the exact size, while stripping
 * works in place and cuts the tail off. Both hand the text back untouched when a quick search
 * finds nothing to do.
 */
#include "main/slashes.h"

#include <algorithm>
#include <cstring>

#include "main/core_settings.h"

namespace kiv {
namespace {

// Under sybase rules a double quote or a backslash stays bare, and only NUL and the single quote
// are changed.
template <bool sybase>
constexpr bool needs_quoting(char c) {
    return c == '\0' || c == '\'' || (!sybase && (c == '"' || c == '\\'));
}

// Each quoted byte grows by one, so "it's" needs 4 + 1 = 5 bytes. The count and the loop below
// must use the same test, or the loop would run past the buffer or leave bytes unset.
template <bool sybase>
String quoted(String text) {
    const auto count =
        static_cast<size_t>(std::ranges::count_if(text, [](char c) { return needs_quoting<sybase>(c); }));
    if (count == 0) return text;
    String result = String::uninitialized(checked_sum(text.size(), count));
    char* out = result.writable().data();
    for (const char c : text) {
        // A NUL gets a backslash even under sybase rules, and the next line writes it as the digit
        // 0.
        if (needs_quoting<sybase>(c)) *out++ = sybase && c == '\'' ? '\'' : '\\';
        *out++ = c == '\0' ? '0' : c;
    }
    return result;
}

// Both of these shorten the bytes in place and return the new length.
size_t strip_backslashes(std::span<char> bytes) {
    size_t length = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\\') {
            bytes[length++] = bytes[i];
        } else if (++i < bytes.size()) {
            // The byte after a backslash is taken as it is, so two backslashes give one. A
            // backslash that ends the text is dropped.
            bytes[length++] = bytes[i] == '0' ? '\0' : bytes[i];
        }
    }
    return length;
}

size_t strip_doubled_quotes(std::span<char> bytes) {
    size_t length = 0;
    for (size_t i = 0; i < bytes.size();) {
        const std::string_view rest(&bytes[i], bytes.size() - i);
        const bool is_nul = rest.starts_with("\\0");
        // Steps over a pair at once, so three single quotes in a row give two. Any backslash not
        // followed by 0 is kept.
        i += is_nul || rest.starts_with("''") ? 2 : 1;
        bytes[length++] = is_nul ? '\0' : rest.front();
    }
    return length;
}

}  // namespace

// Most texts need no quoting, which the C library finds out many bytes at a time. It stops at a NUL as well.
String kiv_add_slashes(String text) {
    if (std::strcspn(text.c_str(), "'\"\\") == text.size()) return text;
    return core_settings->magic_quotes_sybase ? quoted<true>(std::move(text))
                                              : quoted<false>(std::move(text));
}

String kiv_strip_slashes(String text) {
    const bool sybase = core_settings->magic_quotes_sybase;
    const auto holds = [&](char c) { return text.view().find(c) != std::string_view::npos; };
    // Without sybase rules a single quote alone is no reason to touch the text, since only
    // backslashes are removed then.
    if (!holds('\\') && !(sybase && holds('\''))) return text;
    text.truncate(sybase ? strip_doubled_quotes(text.writable()) : strip_backslashes(text.writable()));
    return text;
}

}  // namespace kiv
