// The script functions over the POSIX engine. For them a pattern or a subject ends at its first NUL.
#include "ext/standard/ereg/ereg.h"

#include <array>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "ext/standard/ereg/functions.h"
#include "ext/standard/ereg/pattern_cache.h"
#include "ext/standard/strings/localized.h"
#include "main/info_tables.h"
#include "regex/regex.h"

namespace kiv {
namespace {

using SharedProgram = PatternCache<RegexProgram>::Shared;

constexpr unsigned match_case = 0;
constexpr Long no_limit = -1;
// A reference has one digit, so groups 0 to 9 can be named, with 0 for the whole match.
constexpr size_t referable_groups = 10;

// One for each combination of the flags that these functions use.
ProcessLocal<std::array<PatternCache<RegexProgram>, (reg_extended | reg_icase) + 1>> kiv_regex_cache;

void kiv_reg_eprint(RegexCode code) {
    const RegexErrorText text = regerror(code);
    vorn_report_error(Level::warning, "%s: %s", text.name, text.explanation);
}

// Null after a warning.
SharedProgram kiv_regcomp_cached(const String& pattern, unsigned cflags) {
    // The flags serve as the index, so they may hold no bits but the two that size the array. The
    // lambda runs only when the cache has no usable entry. A bad pattern is not stored, so it
    // warns again at each use.
    return (*kiv_regex_cache)[cflags].get(pattern, [&]() -> SharedProgram {
        auto program = std::make_shared<RegexProgram>();
        const RegexCode code = regcomp(*program, pattern.up_to_nul(), cflags);
        if (code == RegexCode::okay) return program;
        kiv_reg_eprint(code);
        return nullptr;
    });
}

// Failure is kept apart from no match because replacing and splitting finish normally when nothing
// more is found, but must drop their partial result when the engine fails.
enum class Outcome { match, no_match, failure };

// An empty span of slots asks only whether there is a match. The engine also gets the interrupt
// poll, so that a long search can call it while running.
Outcome search(const RegexProgram& program, std::string_view subject, std::span<RegexMatch> slots,
               unsigned eflags = 0) {
    vorn_poll_interrupt();
    const RegexCode code = regexec(program, subject, slots, eflags, vorn_poll_interrupt);
    if (code == RegexCode::okay) return Outcome::match;
    if (code == RegexCode::nomatch) return Outcome::no_match;
    kiv_reg_eprint(code);
    return Outcome::failure;
}

// An empty group is false, like one that took no part.
Array group_texts(std::string_view subject, std::span<const RegexMatch> slots) {
    Array texts;
    texts.reserve(slots.size());
    for (const RegexMatch slot : slots) texts.append(slot.empty() ? Value(false) : Value(slot.in(subject)));
    return texts;
}

// Shared by the two matching functions. A bad pattern, an engine failure and no match all return
// false, and the third argument is then left as it was.
void match(Call& call, unsigned case_flag) {
    if (!call.expect_args(2, 3)) return;
    // Only a pattern given as a string uses the extended syntax; any other type is compiled with
    // the basic one.
    const unsigned syntax = call[0].is_string() ? reg_extended : 0;
    if (call[0].is_double()) call.integer(0);
    const SharedProgram program = kiv_regcomp_cached(call.string(0), syntax | case_flag);
    if (!program) return call.returns(false);

    const String subject = call.string(1);
    // One slot for the whole match and one for each group, or none if the caller gave no variable
    // to fill.
    std::vector<RegexMatch> slots(call.has(2) ? program->nsub + 1 : 0);
    if (search(*program, subject.up_to_nul(), slots) != Outcome::match) return call.returns(false);
    if (slots.empty()) return call.returns(1);
    call.writable(2) = group_texts(subject, slots);
    // The length of the match, but at least 1, so that an empty match does not return 0, which a
    // script would take for false. "a*" on "bbb" matches nothing at the start and returns 1.
    call.returns(std::max(slots[0].end - slots[0].start, 1));
}

// The group that a backslash and a digit at this position name.
std::optional<size_t> reference_at(std::string_view replacement, size_t position) {
    // A backslash at the very end, or before anything but a digit, is plain text.
    const bool is_reference = replacement[position] == '\\' && position + 1 < replacement.size() &&
                              ascii::is_digit(replacement[position + 1]);
    if (!is_reference) return std::nullopt;
    return ascii::digit_value(replacement[position + 1]);
}

// Finding groups costs more than finding the match, so they are asked for only if they are used.
size_t slots_needed(std::string_view replacement) {
    size_t highest = 0;
    for (size_t i = 0; i < replacement.size(); ++i) {
        // No reference counts as 0, which still leaves one slot: the replacing loop needs the
        // whole match in any case. A replacement whose highest reference is \3 needs 4 slots.
        highest = std::max(highest, reference_at(replacement, i).value_or(0));
    }
    return highest + 1;
}

// A reference to a group that does not exist or took no part stays as it is written.
void append_replacement(String& result, std::string_view replacement, std::string_view subject,
                        std::span<const RegexMatch> slots) {
    size_t copied = 0;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const std::optional<size_t> group = reference_at(replacement, i);
        // The index stays in range because slots_needed() sized the span by the same scan of the
        // same replacement.
        if (!group || !slots[*group].took_part()) continue;
        result.append(replacement.substr(copied, i - copied)).append(slots[*group].in(subject));
        // Skips the backslash and the digit; text up to the next reference is copied in one go. A
        // doubled backslash is no escape: in \\1 the first one is copied and the second still
        // starts a reference.
        copied = i + 2;
    }
    result.append(replacement.substr(copied));
}

// Each search sees only the rest of the subject, and so no byte before it.
std::optional<String> kiv_reg_replace(const RegexProgram& program, std::string_view replacement,
                                      std::string_view rest) {
    std::array<RegexMatch, referable_groups> all_slots;
    const std::span<RegexMatch> slots = std::span(all_slots).first(slots_needed(replacement));
    String result;
    result.reserve(rest.size());
    // After the first search the rest no longer begins the subject, and reg_notbol keeps "^" from
    // matching there.
    for (unsigned eflags = 0;; eflags = reg_notbol) {
        const Outcome outcome = search(program, rest, slots, eflags);
        if (outcome == Outcome::failure) return std::nullopt;
        if (outcome == Outcome::no_match) break;
        result.append(rest.substr(0, slots[0].start));
        append_replacement(result, replacement, rest, slots);
        rest.remove_prefix(slots[0].end);
        // An empty match does not shorten the rest, so one byte is copied to move on; without that
        // the same match would be found forever. Replacing "x*" by "-" in "abc" gives "-a-b-c-",
        // the last dash coming from the match on the empty rest.
        if (!slots[0].empty()) continue;
        if (rest.empty()) break;
        result.push_back(rest.front());
        rest.remove_prefix(1);
    }
    result.append(rest);
    return result;
}

// Anything but a string is the code of one byte.
String text_or_byte(const Call& call, size_t position) {
    if (call[position].is_string()) return call.string(position);
    // Only the low eight bits count: 97 and 353 both give "a".
    return String::of_byte(static_cast<char>(call.integer(position)));
}

// Shared by the two replacing functions. A subject without a match comes back unchanged up to its
// first NUL; false means a bad pattern or an engine failure.
void replace(Call& call, unsigned case_flag) {
    if (!call.expect_args(3)) return;
    const String pattern = text_or_byte(call, 0);
    const String replacement = text_or_byte(call, 1);
    const String subject = call.string(2);
    const SharedProgram program = kiv_regcomp_cached(pattern, reg_extended | case_flag);
    if (!program) return call.returns(false);
    call.returns_or_false(kiv_reg_replace(*program, replacement.up_to_nul(), subject.up_to_nul()));
}

// Every piece starts a line, so "^" matches at each. The last piece runs past any NUL.
std::optional<Array> split_into_pieces(const RegexProgram& program, const String& subject, Long limit) {
    const std::string_view searched = subject.up_to_nul();
    Array pieces;
    size_t position = 0;
    // The 1 leaves room for the last piece, added after the loop: a limit of 2 splits "a,b,c" into
    // "a" and "b,c". Limits of 0, 1 and below -1 stop at once and give the whole subject as one
    // piece.
    while (limit == no_limit || std::cmp_less(pieces.size() + 1, limit)) {
        RegexMatch separator;
        const Outcome outcome = search(program, searched.substr(position), {&separator, 1});
        if (outcome == Outcome::failure) return std::nullopt;
        if (outcome == Outcome::no_match) break;
        // A match that ends at 0 is empty and would leave the position unchanged, so the loop
        // could not end.
        if (separator.end == 0) {
            vorn_report_error(Level::warning, "Invalid Regular Expression to split()");
            return std::nullopt;
        }
        // Offsets are relative to the current position. A separator at the very start of the rest
        // gives an empty piece, so ",a" splits into "" and "a".
        pieces.append(searched.substr(position, separator.start));
        position += separator.end;
    }
    pieces.append(subject.substr(position));
    return pieces;
}

// Shared by the two splitting functions. A missing third argument means no limit.
void split(Call& call, unsigned case_flag) {
    if (!call.expect_args(2, 3)) return;
    const Long limit = call.integer_or(2, no_limit);
    const String pattern = call.string(0);
    const String subject = call.string(1);
    const SharedProgram program = kiv_regcomp_cached(pattern, reg_extended | case_flag);
    if (!program) return call.returns(false);
    call.returns_or_false(split_into_pieces(*program, subject, limit));
}

}  // namespace

void fn_ereg(Call& call) {
    match(call, match_case);
}

void fn_eregi(Call& call) {
    match(call, reg_icase);
}

void fn_ereg_replace(Call& call) {
    replace(call, match_case);
}

void fn_eregi_replace(Call& call) {
    replace(call, reg_icase);
}

void fn_split(Call& call) {
    split(call, match_case);
}

void fn_spliti(Call& call) {
    split(call, reg_icase);
}

// Turns each letter into a bracket with both its cases and copies other bytes as they are: "Ab1"
// becomes "[Aa][Bb]1".
void fn_sql_regcase(Call& call) {
    if (!call.expect_args(1)) return;
    String pattern;
    for (const char c : call.string(0)) {
        if (!localized::is_alpha(c)) {
            pattern += c;
            continue;
        }
        const std::array both{'[', localized::to_upper(c), localized::to_lower(c), ']'};
        pattern.append({both.data(), both.size()});
    }
    call.returns(std::move(pattern));
}

void kiv_ereg_info() {
    kiv_info_row({"Regex Library", "Bundled library enabled"});
}

}  // namespace kiv
