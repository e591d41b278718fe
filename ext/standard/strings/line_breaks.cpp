// Breaking a text into lines, and marking its line breaks up.
#include "engine/module/parse_args.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/search.h"

namespace kiv {
namespace {

// A carriage return and a line feed, in either order, are one break.
String with_break_tags(const String& text) {
    static constexpr ByteSet line_ends("\r\n");
    size_t at = line_ends.find_member(text);
    if (at == text.size()) return text;

    String result;
    result.reserve(text.size() + text.size() / 8);
    size_t copied = 0;
    while (at < text.size()) {
        result.append(text.view().substr(copied, at - copied)).append("<br />");
        copied = at;
        const bool is_pair = line_ends.contains(text[at + 1]) && text[at + 1] != text[at];
        at = line_ends.find_member(text, at + (is_pair ? 2 : 1));
    }
    result += text.view().substr(copied);
    return result;
}

// A line is measured from the break before it, so that all lines but the first are one byte shorter.
String wrap_in_place(String text, std::int64_t width, char line_break) {
    const std::span<char> bytes = text.writable();
    std::int64_t line_start = 0;
    std::int64_t last_space = 0;
    for (std::int64_t position = 0; position < std::ssize(bytes); ++position) {
        if (bytes[position] == line_break) {
            line_start = last_space = position;
            continue;
        }
        const bool is_space = bytes[position] == ' ';
        if (is_space) last_space = position;
        if (position - line_start >= width && (is_space || last_space > line_start)) {
            bytes[last_space] = line_break;
            line_start = last_space;
        }
    }
    return text;
}

String wrap(std::string_view text, Long width, std::string_view line_break, bool cuts_words) {
    // A break at the very end of the text is not recognised.
    const auto find_break = [&](size_t start) {
        return line_break.empty() ? not_found
                                  : kiv_memnstr(text.substr(0, text.size() - 1), line_break, start);
    };
    String result;
    result.reserve(text.size());
    size_t line_start = 0;
    size_t last_space = 0;
    const auto end_line = [&](size_t end, size_t next_start) {
        result.append(text.substr(line_start, end - line_start)).append(line_break);
        line_start = last_space = next_start;
    };

    size_t next_break = find_break(0);
    for (size_t position = 0; position < text.size(); ++position) {
        const bool is_full = std::cmp_greater_equal(position - line_start, width);
        if (position == next_break) {
            end_line(position, position + line_break.size());
            next_break = find_break(line_start);
            position = line_start - 1;
        } else if (text[position] == ' ') {
            if (is_full) end_line(position, position + 1);
            last_space = position;
        } else if (is_full && last_space > line_start) {
            end_line(last_space, last_space + 1);
        } else if (is_full && cuts_words) {
            end_line(position, position);
        }
    }
    result += text.substr(line_start);
    return result;
}

String kiv_chunk_split(std::string_view text, size_t chunk_size, std::string_view ending) {
    String result;
    result.reserve(checked_size((text.size() + chunk_size - 1) / chunk_size, ending.size(), text.size()));
    for (size_t start = 0; start < text.size(); start += chunk_size) {
        result.append(text.substr(start, chunk_size)).append(ending);
    }
    return result;
}

}  // namespace

void fn_nl2br(Call& call) {
    if (call.expect_args(1)) call.returns(with_break_tags(call.string(0)));
}

void fn_wordwrap(Call& call) {
    String text;
    Long width = 75;
    String line_break = "\n";
    bool cuts_words = false;
    if (vorn_parse_args(call, "s|lsb", text, width, line_break, cuts_words) != Status::ok) return;
    if (text.empty()) return call.returns(false);
    if (width == 0 && cuts_words) return call.fail("%s() can't force cut when width is zero", call.name());
    if (line_break.size() == 1 && !cuts_words) return call.returns(wrap_in_place(text, width, line_break[0]));
    call.returns(wrap(text, width, line_break, cuts_words));
}

void fn_chunk_split(Call& call) {
    if (!call.expect_args(1, 3)) return;
    const String text = call.string(0);
    const Long chunk_size = call.integer_or(1, 76);
    const String ending = call.string_or(2, "\r\n");
    if (chunk_size < 1) return call.fail("Chunk length should be greater than zero");
    call.returns(kiv_chunk_split(text, chunk_size, ending));
}

}  // namespace kiv
