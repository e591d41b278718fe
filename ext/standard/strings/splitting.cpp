// Splitting a string into pieces, and joining pieces.
#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/search.h"
#include "ext/standard/strings/string_elements.h"

namespace kiv {
namespace {

constexpr Long no_limit = -1;

size_t most_pieces(Long limit) {
    if (limit == no_limit) return max_size;
    return limit < 0 ? 2 : std::max(limit, 1);
}

Array kiv_explode(std::string_view separator, const String& text, Long limit) {
    Array pieces;
    size_t start = 0;
    for (size_t cuts = most_pieces(limit) - 1; cuts > 0; --cuts) {
        const size_t end = kiv_memnstr(text, separator, start);
        if (end == not_found) break;
        pieces.append(text.view().substr(start, end - start));
        start = end + separator.size();
    }
    pieces.append(text.substr(start));
    return pieces;
}

// Exact for an array of strings.
size_t likely_joined_size(std::string_view glue, const Array& pieces) {
    constexpr size_t likely_number_size = 4;
    size_t size = checked_size(glue.size(), pieces.size() - 1);
    for (const auto* entry = pieces.first(); entry != nullptr; entry = Array::after(*entry)) {
        size += entry->value->is_string() ? entry->value->as_view().size() : likely_number_size;
    }
    return size;
}

String kiv_implode(std::string_view glue, Array& pieces) {
    if (pieces.empty()) return {};
    String result;
    result.reserve(likely_joined_size(glue, pieces));
    bool is_first = true;
    for (auto& entry : pieces) {
        if (!std::exchange(is_first, false)) result += glue;
        if (entry.value->is_string()) {
            result += entry.value->as_view();
        } else if (entry.value->is_long() && !entry.value->is_ref()) {
            append_decimal(result, entry.value->as_long());
        } else {
            result += element_string(entry.value);
        }
    }
    return result;
}

struct Tokenizer {
    String text;
    size_t position = 0;

    bool is_exhausted() const { return position >= text.size(); }

    std::optional<String> next(const ByteSet& delimiters) {
        const size_t start = delimiters.skip_members(text, position);
        const size_t end = delimiters.find_member(text, start);
        position = end + 1;
        if (start == end) return std::nullopt;
        return text.substr(start, end - start);
    }
};

RequestLocal<Tokenizer> tokenizer;

}  // namespace

void fn_explode(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String text = call.string(1);
    const String separator = call.string(0);
    const Long limit = call.integer_or(2, no_limit);
    if (separator.empty()) return call.fail("Empty delimiter");
    call.returns(kiv_explode(separator, text, limit));
}

void fn_implode(Call& call) {
    if (!call.expect_args(2)) return;
    const size_t array_position = call[0].is_array() ? 0 : 1;
    if (!call[array_position].is_array()) {
        return vorn_report_error(Level::warning, "Bad arguments to %s()", call.name());
    }
    const ArrayRef pieces = table_to_convert(call[array_position]);
    call.returns(kiv_implode(call.string(1 - array_position), *pieces));
}

void fn_strtok(Call& call) {
    if (!call.expect_args(1, 2)) return;
    if (call.has(1)) *tokenizer = {.text = call.string(0)};
    if (tokenizer->is_exhausted()) return call.returns(false);
    const ByteSet delimiters(call.string(call.count() - 1));
    call.returns_or_false(tokenizer->next(delimiters));
}

}  // namespace kiv
