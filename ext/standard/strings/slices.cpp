// Cutting, repeating and reversing strings.
#include <algorithm>

#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

// Negative numbers count from the end. There is no slice that starts at the end, not even of "".
std::optional<String> slice(const String& text, std::int64_t start, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(text.size());
    if (start < 0) start = std::max<std::int64_t>(size + start, 0);
    if (length < 0) length = std::max<std::int64_t>(size - start + length, 0);
    if (start >= size) return std::nullopt;
    return text.substr(start, length);
}

String repeated(std::string_view text, size_t times) {
    String result = String::uninitialized(checked_size(text.size(), times));
    const std::span<char> bytes = result.writable();
    for (size_t filled = text.copy(bytes.data(), bytes.size()); filled < bytes.size(); filled *= 2) {
        std::copy_n(bytes.data(), std::min(filled, bytes.size() - filled), bytes.data() + filled);
    }
    return result;
}

}  // namespace

void fn_substr(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String text = call.string(0);
    const Long start = call.integer(1);
    const Long length = call.integer_or(2, long_max);
    call.returns_or_false(slice(text, start, length));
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
    call.returns(repeated(text, times));
}

void fn_strrev(Call& call) {
    if (!call.expect_args(1)) return;
    String text = call.string(0);
    std::ranges::reverse(text.writable());
    call.returns(std::move(text));
}

}  // namespace kiv
