// Matching, splitting, filtering and quoting.
#include <vector>

#include "ext/pcre/functions.h"
#include "ext/pcre/replace.h"
#include "ext/pcre/search.h"

namespace kiv {
namespace {

struct Matches {
    size_t count = 0;
    Array texts;
};

enum class Wanted { whether, first, each_by_group, each_by_match };

// One list for each group, with an entry for every match.
Matches collect_by_group(PcreSearch& search, size_t group_count) {
    Matches matches;
    std::vector<Array> lists(group_count);
    for (; search.next(); ++matches.count) {
        // Every list gains one entry per match, so index n means the same match in all of them. A
        // pattern with one capturing group has a group_count of 2, so three matches give two lists
        // of three; no match still gives two empty lists.
        for (size_t group = 0; group < group_count; ++group) lists[group].append(search.group(group));
    }
    for (Array& list : lists) matches.texts.append(std::move(list));
    return matches;
}

Matches collect(PcreSearch& search, size_t group_count, Wanted wanted) {
    if (wanted == Wanted::each_by_group) return collect_by_group(search, group_count);
    Matches matches;
    if (wanted == Wanted::each_by_match) {
        for (; search.next(); ++matches.count) matches.texts.append(search.groups());
    } else if (search.next()) {
        matches.count = 1;
        if (wanted == Wanted::first) matches.texts = search.groups();
    }
    return matches;
}

// An order that is neither constant draws a warning but is returned unchanged; preg_match_all then
// collects by match, since it compares with preg_pattern_order alone.
Long order_argument(const Call& call) {
    const Long order = call.integer_or(3, preg_pattern_order);
    if (order != preg_pattern_order && order != preg_set_order) {
        vorn_report_error(Level::warning, "Wrong value for parameter 4 in call to preg_match_all()");
    }
    return order;
}

void kiv_pcre_match(Call& call, Wanted wanted) {
    // Both strings are taken before the third argument is overwritten, since a script may pass one
    // variable as both the subject and the third argument.
    const String text = call.string(0);
    const String subject = call.string(1);
    // Emptied before the pattern is compiled, so that a bad pattern or a failed search leaves no
    // matches of an earlier call there.
    if (call.has(2)) call.writable(2) = Array();
    const SharedPattern pattern = kiv_pcre_get_compiled_regex(text);
    if (!pattern) return call.returns(false);

    PcreSearch search(*pattern, subject);
    Matches matches = collect(search, pattern->group_count, wanted);
    // A search that fails midway gives false and drops what it had collected; finding nothing
    // gives 0.
    if (search.failed()) return call.returns(false);
    // The texts stay empty for a call without a third argument, so the slot is written only when
    // it exists.
    if (!matches.texts.empty()) call.writable(2) = std::move(matches.texts);
    call.returns(matches.count);
}

// Captured delimiters and pieces that are left out do not count towards the limit.
std::optional<Array> split(const PcrePattern& pattern, const String& subject, Long limit, Long flags) {
    Array pieces;
    const auto add = [&](std::string_view piece) {
        const bool is_kept = !piece.empty() || (flags & preg_split_no_empty) == 0;
        if (is_kept) pieces.append(piece);
        return is_kept;
    };
    PcreSearch search(pattern, subject);
    size_t piece_start = 0;
    // The limit counts pieces, and the last one is the unsplit rest: splitting "a,b,c" at commas
    // with limit 2 adds "a", lowers the limit to 1, stops, and leaves "b,c" for the final add.
    while ((limit == preg_no_limit || limit > 1) && search.next()) {
        if (add(subject.view().substr(piece_start, search.start() - piece_start)) && limit > 0) --limit;
        piece_start = search.end();
        if ((flags & preg_split_delim_capture) == 0) continue;
        for (size_t group = 1; group < search.group_count(); ++group) add(search.group(group));
    }
    if (search.failed()) return std::nullopt;
    add(subject.view().substr(piece_start));
    return pieces;
}

// Entries keep their keys and original values: matches at keys 0 and 2 come back under 0 and 2,
// and the text made for searching is not stored.
std::optional<Array> grep(const PcrePattern& pattern, const Array& entries, bool keeps_matches) {
    Array kept;
    for (const Array::Entry& entry : entries) {
        const ValueRef value = entry.value;
        const String subject = value->to_string();
        PcreSearch search(pattern, subject);
        const bool matches = search.next();
        // Tested before the comparison, because an inverted grep would otherwise take a failed
        // search for an entry that does not match.
        if (search.failed()) return std::nullopt;
        if (matches == keeps_matches) kept.set(entry.key(), value);
    }
    return kept;
}

}  // namespace

void fn_preg_match(Call& call) {
    if (!call.expect_args(2, 4)) return;
    order_argument(call);
    kiv_pcre_match(call, call.has(2) ? Wanted::first : Wanted::whether);
}

void fn_preg_match_all(Call& call) {
    if (!call.expect_args(3, 4)) return;
    const bool by_group = order_argument(call) == preg_pattern_order;
    kiv_pcre_match(call, by_group ? Wanted::each_by_group : Wanted::each_by_match);
}

void fn_preg_split(Call& call) {
    if (!call.expect_args(2, 4)) return;
    const Long limit = call.integer_or(2, 0);
    const Long flags = call.integer_or(3, 0);
    const String text = call.string(0);
    const String subject = call.string(1);
    const SharedPattern pattern = kiv_pcre_get_compiled_regex(text);
    if (!pattern) return call.returns(false);
    // A limit of 0 means none, as leaving it out does.
    call.returns_or_false(split(*pattern, subject, limit == 0 ? preg_no_limit : limit, flags));
}

void fn_preg_grep(Call& call) {
    if (!call.expect_args(2, 3)) return;
    if (!call[1].is_array()) {
        return vorn_report_error(Level::warning, "Secong argument to preg_grep() should be an array");
    }
    const ValueRef entries = call.slot(1).by_value();
    const String text = call.string(0);
    const bool inverts = (call.integer_or(2, 0) & preg_grep_invert) != 0;
    const SharedPattern pattern = kiv_pcre_get_compiled_regex(text);
    if (!pattern) return call.returns(false);
    call.returns_or_false(grep(*pattern, entries->table(), !inverts));
}

void fn_preg_quote(Call& call) {
    constexpr std::string_view special = ".\\+*?[]^$(){}=!><|:";
    if (!call.expect_args(1, 2)) return;
    const String text = call.string(0);
    const String delimiter = call.string_or(1, "");
    String quoted;
    quoted.reserve(text.size());
    for (const char c : text) {
        // Only the first character of the delimiter counts. With "/" as the delimiter, "a/b.c"
        // becomes "a\/b\.c".
        if (special.find(c) != std::string_view::npos || delimiter.view().starts_with(c)) quoted += '\\';
        quoted += c;
    }
    call.returns(std::move(quoted));
}

}  // namespace kiv
