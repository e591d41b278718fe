#include "ext/standard/strings/padding.h"

#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/slices.h"

namespace kiv {
namespace {

using namespace std::string_view_literals;

constexpr ByteSet white_space(" \n\r\t\v\0"sv);

enum class Ends { left, right, both };

String kiv_trim(const String& text, const ByteSet& unwanted, Ends ends) {
    const size_t start = ends == Ends::right ? 0 : unwanted.skip_members(text);
    size_t end = text.size();
    while (ends != Ends::left && end > start && unwanted.contains(text[end - 1])) --end;
    return text.substr(start, end - start);
}

void trim(Call& call, Ends ends) {
    if (!call.expect_args(1, 2)) return;
    const String text = call.string(0);
    if (!call.has(1)) return call.returns(kiv_trim(text, white_space, ends));
    call.returns(kiv_trim(text, kiv_char_mask(call.string(1)), ends));
}

String padded(std::string_view text, size_t length, std::string_view pattern, PadType type) {
    const size_t missing = length - text.size();
    const size_t before = type == pad_left ? missing : type == pad_both ? missing / 2 : 0;
    String result = String::uninitialized(length);
    const std::span<char> bytes = result.writable();
    fill_with_pattern(bytes.first(before), pattern);
    text.copy(bytes.data() + before, text.size());
    fill_with_pattern(bytes.last(missing - before), pattern);
    return result;
}

}  // namespace

void fn_trim(Call& call) {
    trim(call, Ends::both);
}

void fn_ltrim(Call& call) {
    trim(call, Ends::left);
}

void fn_rtrim(Call& call) {
    trim(call, Ends::right);
}

void fn_str_pad(Call& call) {
    if (!call.expect_args(2, 4)) return;
    const String text = call.string(0);
    const Long length = call.integer(1);
    if (std::cmp_less(length, text.size())) return call.returns(text);

    const String pattern = call.string_or(2, " ");
    if (pattern.empty()) {
        return vorn_report_error(Level::warning, "Padding string cannot be empty in %s()", call.name());
    }
    const Long type = call.integer_or(3, pad_right);
    if (type < pad_left || type > pad_both) {
        return vorn_report_error(
            Level::warning, "Padding type has to be STR_PAD_LEFT, STR_PAD_RIGHT, or STR_PAD_BOTH in %s()",
            call.name());
    }
    call.returns(padded(text, length, pattern, static_cast<PadType>(type)));
}

}  // namespace kiv
