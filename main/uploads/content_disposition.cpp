// The Content-Disposition header of a form's part.
#include "main/uploads/content_disposition.h"

#include <algorithm>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

using std::size_t;

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

std::string_view without_leading_space(std::string_view text) {
    return {std::ranges::find_if_not(text, ascii::is_space), text.end()};
}

// The position of the quote that matches the one at `opening`, or the text's size.
size_t closing_quote(std::string_view text, size_t opening) {
    size_t position = opening + 1;
    while (position < text.size() && (text[position] != text[opening] || text[position - 1] == '\\'))
        ++position;
    return position;
}

// Takes the text up to the next ';' outside quotes.
std::string_view take_word(std::string_view& text) {
    size_t end = 0;
    for (; end < text.size() && text[end] != ';'; ++end) {
        if (is_quote(text[end])) end = closing_quote(text, end);
    }
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    return without_leading_space(word);
}

// Other backslashes stay, since browsers send file names with backslashes between the directories.
std::string unescaped(std::string_view text, char quote) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == quote)) ++i;
        plain += text[i];
    }
    return plain;
}

std::string parameter_value(std::string_view text) {
    text = without_leading_space(text);
    if (!text.empty() && is_quote(text[0]))
        return unescaped(text.substr(1, closing_quote(text, 0) - 1), text[0]);
    return unescaped({text.begin(), std::ranges::find_if(text, ascii::is_space)}, '\\');
}

}  // namespace

ContentDisposition parse_content_disposition(std::string_view header) {
    ContentDisposition disposition;
    while (!header.empty()) {
        const std::string_view word = take_word(header);
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = word.substr(0, equals);
        if (key == "name") disposition.name = parameter_value(word.substr(equals + 1));
        if (key == "filename") disposition.file_name = parameter_value(word.substr(equals + 1));
    }
    return disposition;
}

}  // namespace kiv
