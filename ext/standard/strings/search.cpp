#include "ext/standard/strings/search.h"

#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/letter_case.h"

namespace kiv {
namespace {

// A needle that is no string is the code of one byte.
String needle_of(const Value& value) {
    return value.is_string() ? value.as_string() : String::of_byte(static_cast<char>(value.to_long()));
}

String converted_needle(Call& call) {
    if (!call[1].is_string()) call.integer(1);
    return needle_of(call[1]);
}

void return_position(Call& call, size_t position) {
    call.returns(position == not_found ? Value(false) : Value(position));
}

void return_rest(Call& call, const String& text, size_t position) {
    call.returns(position == not_found ? Value(false) : Value(text.substr(position)));
}

// Only the needle's first byte counts. It may be a NUL, which is found at the end.
size_t find_last_byte(std::string_view text, const String& needle) {
    if (needle[0] == '\0') return text.size();
    const auto* found = static_cast<const char*>(memrchr(text.data(), needle[0], text.size()));
    return found == nullptr ? not_found : found - text.data();
}

}  // namespace

// Jumping to each occurrence of the first byte is fastest while that byte is rare. When it is not, the table
// that memmem sets up pays off, and bounds the worst case.
size_t find_long_needle(std::string_view text, std::string_view needle, size_t start) {
    constexpr int most_false_starts = 6;
    for (int attempt = 0; attempt < most_false_starts; ++attempt, ++start) {
        start = text.find(needle.front(), start);
        if (start == not_found || text.size() - start < needle.size()) return not_found;
        if (text[start + needle.size() - 1] == needle.back() && text.substr(start).starts_with(needle))
            return start;
    }
    const auto* found = static_cast<const char*>(
        memmem(text.data() + start, text.size() - start, needle.data(), needle.size()));
    return found == nullptr ? not_found : found - text.data();
}

void fn_strpos(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String text = call.string(0);
    const Long offset = call.integer_or(2, 0);
    if (offset < 0 || std::cmp_greater(offset, text.size()))
        return call.fail("Offset not contained in string");
    const String needle = converted_needle(call);
    if (needle.empty()) return call.fail("Empty Delimiter");
    return_position(call, kiv_memnstr(text, needle, offset));
}

void fn_strstr(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    const String needle = converted_needle(call);
    if (needle.empty()) return call.fail("Empty Delimiter");
    return_rest(call, text, kiv_memnstr(text, needle));
}

// Unlike its siblings, this leaves arguments that were passed by reference unconverted.
void fn_stristr(Call& call) {
    if (!call.expect_args(2)) return;
    const String needle = kiv_lowercase_buffer(needle_of(call[1]));
    const String text = call[0].to_string();
    if (needle.empty()) return call.fail("Empty Delimiter");
    return_rest(call, text, kiv_memnstr(kiv_lowercase_buffer(text), needle));
}

void fn_strrpos(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    return_position(call, find_last_byte(text.up_to_nul(), converted_needle(call)));
}

void fn_strrchr(Call& call) {
    if (!call.expect_args(2)) return;
    const String whole = call.string(0);
    const String text = whole.substr(0, whole.up_to_nul().size());
    return_rest(call, text, find_last_byte(text, converted_needle(call)));
}

void fn_substr_count(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    const String needle = call.string(1);
    if (needle.empty()) return call.fail("Empty substring");
    size_t count = 0;
    for (size_t at = 0; (at = kiv_memnstr(text, needle, at)) != not_found; at += needle.size()) ++count;
    call.returns(count);
}

void fn_strspn(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    call.returns(ByteSet(call.string(1)).skip_members(text));
}

void fn_strcspn(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    ByteSet stops(call.string(1));
    stops.add('\0');
    call.returns(stops.find_member(text));
}

}  // namespace kiv
