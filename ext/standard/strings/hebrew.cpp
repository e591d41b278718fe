// Turning Hebrew text in ISO-8859-8 from the order in which it is read into the order in which it is shown.
#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/localized.h"
#include "ext/standard/strings/replace.h"

namespace kiv {
namespace {

constexpr ByteMap mirrored("()[]{}<>/\\", ")(][}{><\\/");
constexpr Long no_limit = 0;

bool is_hebrew(char byte) {
    return code_of(byte) >= 224 && code_of(byte) <= 250;
}

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t';
}

bool is_newline(char byte) {
    return byte == '\n' || byte == '\r';
}

bool is_neutral(char byte) {
    return is_blank(byte) || localized::is_punct(byte);
}

size_t end_of_hebrew_block(std::string_view text, size_t end) {
    while (end < text.size() && (is_hebrew(text[end]) || is_neutral(text[end]) || text[end] == '\n')) ++end;
    return end;
}

// Blanks and most punctuation at the end are left to the Hebrew block that follows.
size_t end_of_english_block(std::string_view text, size_t start, size_t end) {
    while (end < text.size() && !is_hebrew(text[end]) && text[end] != '\n') ++end;
    while (end > start + 1 && is_neutral(text[end - 1]) && text[end - 1] != '/' && text[end - 1] != '-')
        --end;
    return end;
}

// The blocks from last to first, and the bytes of the Hebrew ones too.
String in_visual_order(std::string_view text) {
    String visual = String::uninitialized(text.size());
    const std::span<char> bytes = visual.writable();
    bool in_hebrew = is_hebrew(text.front());
    for (size_t start = 0, end = 1; start < text.size(); start = end, in_hebrew = !in_hebrew) {
        end = in_hebrew ? end_of_hebrew_block(text, end) : end_of_english_block(text, start, end);
        const std::string_view block = text.substr(start, end - start);
        char* place = bytes.data() + text.size() - end;
        if (in_hebrew) {
            std::transform(block.rbegin(), block.rend(), place, [](char byte) { return mirrored(byte); });
        } else {
            std::ranges::copy(block, place);
        }
    }
    return visual;
}

// Where the last line of a text starts: at the newlines before it, or at a blank if it reaches the limit.
size_t start_of_last_line(std::string_view text, Long limit) {
    const size_t last = text.size() - 1;
    size_t start = last;
    while (start > 0 && (limit == no_limit || std::cmp_less(last - start, limit))) {
        if (!is_newline(text[--start])) continue;
        while (start > 0 && is_newline(text[start - 1])) --start;
        break;
    }
    if (!std::cmp_equal(last - start, limit)) return start;
    const size_t gap = text.find_first_of(" \t\n\r", start);
    return gap < last ? gap : start;
}

// Reversing the text has put its lines in reverse order too, each behind its own line end.
String with_lines_in_order(String visual, Long limit) {
    const std::span<char> bytes = visual.writable();
    String result;
    result.reserve(bytes.size());
    for (size_t end = bytes.size(); end > 0;) {
        const size_t start = start_of_last_line({bytes.data(), end}, limit);
        if (is_blank(bytes[start])) bytes[start] = '\n';
        const std::string_view line(bytes.data() + start, end - start);
        const size_t newlines = std::ranges::find_if_not(line, is_newline) - line.begin();
        result.append(line.substr(newlines)).append(line.substr(0, newlines));
        end = start;
    }
    return result;
}

void kiv_hebrev(Call& call, bool marks_breaks_up) {
    if (!call.expect_args(1, 2)) return;
    const Long limit = call.integer_or(1, no_limit);
    const String text = call.string(0);
    if (text.empty()) return call.returns(false);
    const String visual = text.size() == 1 ? text : with_lines_in_order(in_visual_order(text), limit);
    call.returns(marks_breaks_up ? kiv_replace_text(visual, "\n", "<br />\n") : visual);
}

}  // namespace

void fn_hebrev(Call& call) {
    kiv_hebrev(call, false);
}

void fn_hebrevc(Call& call) {
    kiv_hebrev(call, true);
}

}  // namespace kiv
