/*
 * Splits configuration text into tokens by longest match: at each position every rule is tried and
 * the one that covers the most bytes wins. The rules are plain functions that give a length and a
 * token, and next() consumes that length, counts its line breaks and skips ignored tokens. Token
 * texts are views into the source or of constant words, so the source must outlive them.
 */
#include "engine/config/config_scanner.h"

#include <algorithm>
#include <array>

#include "engine/core/ascii.h"

namespace kiv {
namespace {

using Kind = ConfigToken::Kind;
constexpr size_t npos = std::string_view::npos;

// Each rule below matches at the start of a text that is not empty. A length of 0 is no match.
struct Match {
    size_t length = 0;
    ConfigToken token;
};

size_t end_of_run(std::string_view text, std::string_view bytes, size_t start = 0) {
    return std::min(text.find_first_not_of(bytes, start), text.size());
}

size_t end_of_line(std::string_view text) {
    return std::min(text.find_first_of("\r\n"), text.size());
}

// Passes at most one break, taking "\r\n" as a single one, and leaves the position as it is where
// there is none.
size_t after_line_break(std::string_view text, size_t position) {
    if (text.substr(position).starts_with('\r')) ++position;
    if (text.substr(position).starts_with('\n')) ++position;
    return position;
}

Match truth_word(std::string_view text) {
    // "none" stands before "no", so that the longer one is found.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 7> meanings{
        {{"true", "1"}, {"on", "1"}, {"yes", "1"}, {"false", ""}, {"off", ""}, {"none", ""}, {"no", ""}}};
    const size_t start = end_of_run(text, " ");
    // Only a prefix is compared, which the longest match makes up for: in "online" this rule
    // covers 2 bytes and word covers 6, so the word wins. For "on" alone both cover 2, and this
    // rule comes first.
    for (const auto& [word, meaning] : meanings) {
        if (!ascii::starts_with_nocase(text.substr(start), word)) continue;
        return {end_of_run(text, " ", start + word.size()), {Kind::literal, meaning}};
    }
    return {};
}

// A name may run over line breaks, but only if its first line has no "]" to end it.
Match section(std::string_view text) {
    if (!text.starts_with('[')) return {};
    // The name cannot reach past the next "[", so an unclosed section does not swallow the
    // following one.
    const std::string_view reach = text.substr(0, text.find('[', 1));
    size_t close = reach.substr(0, end_of_line(reach)).rfind(']');
    if (close == npos) close = reach.rfind(']');
    if (close == npos || close == 1) return {};
    // The name starts at index 1, so the index of its last byte is also its length: in "[ab]" that
    // is 2. The line break after the bracket belongs to the token.
    const size_t last_of_name = reach.find_last_not_of("]\r\n", close);
    return {after_line_break(text, close + 1), {Kind::section, text.substr(1, last_of_name)}};
}

Match quoted_string(std::string_view text) {
    if (!text.starts_with('"')) return {};
    const size_t close = text.find_first_of("\"\r\n", 1);
    // A string has to close on its own line. Otherwise the quote alone is dropped and scanning
    // goes on behind it.
    if (close == npos || text[close] != '"') return {1, {Kind::ignored}};
    return {close + 1, {Kind::literal, text.substr(1, close - 1)}};
}

Match punctuation(std::string_view text) {
    if (std::string_view("|&~!()=").find(text.front()) == npos) return {};
    return {1, {Kind::punctuation, text.substr(0, 1)}};
}

Match line_end(std::string_view text) {
    // A comment and the break after it make one token. A comment that ends the file still counts
    // as a line end.
    return {after_line_break(text, text.starts_with(';') ? end_of_line(text) : 0), {Kind::end_of_line}};
}

Match word(std::string_view text) {
    const std::string_view padded = text.substr(0, text.find_first_of("=\n\r\t;|&~!()\""));
    const size_t start = padded.find_first_not_of(' ');
    if (start == npos) return {padded.size(), {Kind::ignored}};
    // Spaces around a word are consumed but not part of it, while inner ones stay: " max size ="
    // gives "max size" and a length of 10.
    return {padded.size(), {Kind::word, padded.substr(start, padded.find_last_not_of(' ') + 1 - start)}};
}

Match white_space(std::string_view text) {
    return {end_of_run(text, " \t"), {Kind::ignored}};
}

// Of two matches of one length the earlier rule wins.
Match longest_match(std::string_view text) {
    Match best;
    for (const auto rule : {truth_word, section, quoted_string, punctuation, line_end, word, white_space}) {
        // Some rule matches at least one byte of any text that is not empty, since word takes
        // whatever is not a delimiter and the other rules cover the delimiters. next() relies on
        // this to come to an end.
        if (const Match match = rule(text); match.length > best.length) best = match;
    }
    return best;
}

Long count_line_breaks(std::string_view text) {
    Long count = 0;
    for (; end_of_line(text) < text.size(); ++count)
        text.remove_prefix(after_line_break(text, end_of_line(text)));
    return count;
}

}  // namespace

ConfigToken ConfigScanner::next() {
    while (!rest_.empty()) {
        const Match match = longest_match(rest_);
        line_ += count_line_breaks(rest_.substr(0, match.length));
        rest_.remove_prefix(match.length);
        if (match.token.kind != Kind::ignored) return match.token;
    }
    // A default token is end_of_file, and further calls go on giving it.
    return {};
}

}  // namespace kiv
