// The engine's entry points, where its failures become codes.
#include "regex/regex.h"

#include <array>
#include <limits>
#include <new>

#include "regex/matcher.h"

namespace kiv {
namespace {

// In the order of RegexCode.
constexpr auto error_texts = std::to_array<RegexErrorText>({
    {"REG_OKAY", "no errors detected"},
    {"REG_NOMATCH", "regexec() failed to match"},
    {"REG_BADPAT", "invalid regular expression"},
    {"REG_ECOLLATE", "invalid collating element"},
    {"REG_ECTYPE", "invalid character class"},
    {"REG_EESCAPE", "trailing backslash (\\)"},
    {"REG_ESUBREG", "invalid backreference number"},
    {"REG_EBRACK", "brackets ([ ]) not balanced"},
    {"REG_EPAREN", "parentheses not balanced"},
    {"REG_EBRACE", "braces not balanced"},
    {"REG_BADBR", "invalid repetition count(s)"},
    {"REG_ERANGE", "invalid character range"},
    {"REG_ESPACE", "out of memory"},
    {"REG_BADRPT", "repetition-operator operand invalid"},
    {"REG_EMPTY", "empty (sub)expression"},
    {"REG_ASSERT", "\"can't happen\" -- you found a bug"},
    {"REG_INVARG", "invalid argument to regex routine"},
});

// Offsets are signed 32-bit numbers, so a subject may have at most 2147483647 bytes, and the end
// of a match at its very end still fits.
constexpr std::size_t longest_subject = std::numeric_limits<decltype(RegexMatch::end)>::max();

}  // namespace

// Zero before a successful regcomp and after regfree.
std::size_t RegexProgram::footprint() const {
    return program ? program->footprint() : 0;
}

// The old program goes first and the new one is stored only once it is complete, so after any
// failure `program` is empty and regexec answers badpat.
RegexCode regcomp(RegexProgram& program, std::string_view pattern, unsigned cflags) {
    regfree(program);
    // The two flags ask for different syntaxes, so both together are refused before any parsing.
    if ((cflags & reg_extended) != 0 && (cflags & reg_nospec) != 0) return RegexCode::invarg;
    try {
        program.program =
            std::make_shared<regex::Matcher>(regex::Program(regex::parse_pattern(pattern, cflags), cflags));
        program.nsub = program.program->program().nsub;
        return RegexCode::okay;
    } catch (const regex::Failure& failure) {
        return failure.code;
    } catch (const std::bad_alloc&) {
        return RegexCode::espace;
    }
}

// Constness does not reach through the shared pointer: matching works on a mutable Matcher, which
// copies of a RegexProgram share. Such copies therefore count as one program where threads are
// concerned.
RegexCode regexec(const RegexProgram& program, std::string_view subject, std::span<RegexMatch> slots,
                  unsigned eflags, RegexPoll poll) {
    if (!program.program) return RegexCode::badpat;
    if (subject.size() > longest_subject) return RegexCode::invarg;
    regex::Matcher& matcher = *program.program;
    // Only the local span is emptied; the caller's slots keep what they held.
    if ((matcher.program().cflags & reg_nosub) != 0) slots = {};
    try {
        // The temporary Subject refers to the matcher's own alphabet and lives until match
        // returns. An exception from `poll` that is neither a Failure nor a bad_alloc passes
        // through to the caller.
        const bool found = matcher.match({subject, matcher.program().alphabet, eflags, poll}, slots);
        return found ? RegexCode::okay : RegexCode::nomatch;
    } catch (const regex::Failure& failure) {
        return failure.code;
    } catch (const std::bad_alloc&) {
        // The same matcher serves later calls, so it has to recover before the failure is
        // reported.
        matcher.recover();
        return RegexCode::espace;
    }
}

// Also sets nsub to 0. The matcher itself goes only with the last RegexProgram that shares it.
void regfree(RegexProgram& program) {
    program = {};
}

// A negative code turns into a huge row, so the one comparison catches it along with codes past
// the end, such as 17.
RegexErrorText regerror(RegexCode code) {
    const auto row = static_cast<std::size_t>(code);
    return row < error_texts.size() ? error_texts[row]
                                    : RegexErrorText{"", "*** unknown regexp error code ***"};
}

}  // namespace kiv
