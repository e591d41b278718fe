// The two forms of encoding file that re-encode a Type 1 font.
#include <charconv>
#include <vector>

#include "ext/gd/type1_font.h"

namespace kiv {
namespace {

// Turns the text of an encoding file into a table of 256 glyph names. kiv_t1_parse_encoding strips
// the comments into a string of its own, then the presence of "Encoding=" picks which of two
// parsers reads it. Both start from a table filled with ".notdef" and overwrite the codes they
// find, so gaps need no further handling. The names are copied out as strings because the stripped
// text is gone once the call returns. A parser that finds no name yields nothing rather than a
// blank table.
constexpr size_t codes = 256;
constexpr std::string_view undefined = ".notdef";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A PostScript name ends at a blank or a delimiter.
bool ends_name(char c) {
    return is_blank(c) || std::string_view("/[]{}()<>%").find(c) != std::string_view::npos;
}

// The text without its comments, each of which runs from "%" to the end of its line.
std::string without_comments(std::string_view text) {
    std::string kept;
    bool in_comment = false;
    for (const char c : text) {
        // The line end clears the flag before the push below, so it is kept: "/a % x" and "/b" on
        // the next line stay two lines, which listed() depends on.
        if (c == '\n' || c == '\r')
            in_comment = false;
        else if (c == '%')
            in_comment = true;
        if (!in_comment) kept.push_back(c);
    }
    return kept;
}

Type1Encoding undefined_everywhere() {
    Type1Encoding encoding;
    encoding.fill(std::string(undefined));
    return encoding;
}

// "/Name [ /a /b ... ] def": the names between the brackets, in order.
std::optional<Type1Encoding> bracketed(std::string_view text) {
    const size_t open = text.find('[');
    // A "/" has to come before the bracket, since the vector carries a name of its own.
    if (open == std::string_view::npos || text.substr(0, open).find('/') == std::string_view::npos)
        return std::nullopt;
    const size_t close = text.find(']', open);
    if (close == std::string_view::npos) return std::nullopt;
    Type1Encoding encoding = undefined_everywhere();
    size_t code = 0;
    // Codes count the names found, not the positions: "[ 12 /a /b ]" gives code 0 "a" and code 1
    // "b". Names after the 256th are ignored.
    for (size_t at = open + 1; at < close && code < codes;) {
        if (text[at] != '/') {
            ++at;
            continue;
        }
        const size_t start = ++at;
        while (at < close && !ends_name(text[at])) ++at;
        // A lone "/" names nothing and takes up no code.
        if (at > start) encoding[code++] = std::string(text.substr(start, at - start));
    }
    if (code == 0) return std::nullopt;
    return encoding;
}

// The words are views into `line`, valid only as long as its text.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) ++at;
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        if (at > start) found.push_back(line.substr(start, at - start));
    }
    return found;
}

// "Encoding=Name;" and then a line for each code: its glyph name, or the code and the name.
std::optional<Type1Encoding> listed(std::string_view text) {
    const size_t keyword = text.find("Encoding=");
    if (keyword == std::string_view::npos) return std::nullopt;
    size_t at = text.find('\n', keyword);
    if (at == std::string_view::npos) return std::nullopt;
    Type1Encoding encoding = undefined_everywhere();
    size_t next = 0;
    bool named = false;
    while (at < text.size()) {
        // `at` rests on the line break before the line, which words() drops as a blank. The last
        // line may lack a break, hence the minimum with the size.
        const size_t end = std::min(text.find('\n', at + 1), text.size());
        const std::vector<std::string_view> line = words(text.substr(at, end - at));
        at = end;
        if (line.empty()) continue;
        // A line with a name alone takes the code after the previous line's: "65 A" and then "B"
        // set 65 and 66.
        size_t code = next;
        std::string_view name = line[0];
        if (line.size() >= 2) {
            const auto [rest, failure] =
                std::from_chars(line[0].data(), line[0].data() + line[0].size(), code);
            // The whole first word must be a number, or the file is refused.
            if (failure != std::errc() || rest != line[0].data() + line[0].size()) return std::nullopt;
            name = line[1];
        }
        if (name.starts_with('/')) name.remove_prefix(1);
        // A code past 255 refuses the whole file, unlike the surplus names of the bracketed form.
        if (code >= codes || name.empty()) return std::nullopt;
        encoding[code] = std::string(name);
        next = code + 1;
        named = true;
    }
    if (!named) return std::nullopt;
    return encoding;
}

}  // namespace

std::optional<Type1Encoding> kiv_t1_parse_encoding(std::string_view text) {
    const std::string plain = without_comments(text);
    if (plain.find("Encoding=") != std::string::npos) return listed(plain);
    return bracketed(plain);
}

}  // namespace kiv
