#include "ext/standard/strings/slices.h"

#include <algorithm>

#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

struct Range {
    size_t start;
    size_t length;
};

// Negative numbers count from the end, and the range is clipped to the text.
Range range_within(std::string_view text, std::int64_t start, std::int64_t length) {
    const std::int64_t size = std::ssize(text);
    start = std::clamp<std::int64_t>(start < 0 ? size + start : start, 0, size);
    length = std::clamp<std::int64_t>(length < 0 ? size - start + length : length, 0, size - start);
    return {static_cast<size_t>(start), static_cast<size_t>(length)};
}

}  // namespace

void fill_with_pattern(std::span<char> room, std::string_view pattern) {
    if (pattern.size() == 1) return std::fill(room.begin(), room.end(), pattern.front());
    for (size_t filled = pattern.copy(room.data(), room.size()); filled < room.size(); filled *= 2) {
        std::copy_n(room.data(), std::min(filled, room.size() - filled), room.data() + filled);
    }
}

// There is no slice that starts at the end, not even of "".
void fn_substr(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String text = call.string(0);
    const Long start = call.integer(1);
    const Range range = range_within(text, start, call.integer_or(2, long_max));
    if (range.start == text.size()) return call.returns(false);
    call.returns(text.substr(range.start, range.length));
}

void fn_substr_replace(Call& call) {
    if (!call.expect_args(3, 4)) return;
    const String text = call.string(0);
    const String replacement = call.string(1);
    const Long start = call.integer(2);
    const Range range = range_within(text, start, call.integer_or(3, long_max));
    const std::string_view bytes = text;
    call.returns(String::concat(
        {bytes.substr(0, range.start), replacement, bytes.substr(range.start + range.length)}));
}

void fn_str_repeat(Call& call) {
    if (!call.expect_args(2)) return;
    const String text = call.string(0);
    const Long times = call.integer(1);
    if (times < 0) {
        vorn_report_error(Level::warning, "Second argument to %s() has to be greater than or equal to 0",
                          call.name());
        return;
    }
    if (text.size() * times > max_size) {
        return vorn_report_error(Level::warning, "%s(): the result would be too long", call.name());
    }
    String result = String::uninitialized(text.size() * times);
    fill_with_pattern(result.writable(), text);
    call.returns(std::move(result));
}

void fn_strrev(Call& call) {
    if (!call.expect_args(1)) return;
    String text = call.string(0);
    std::ranges::reverse(text.writable());
    call.returns(std::move(text));
}

}  // namespace kiv
