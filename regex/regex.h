// The POSIX regular-expression engine: leftmost-longest matching over bytes.
//
//     RegexProgram program;
//     if (regcomp(program, pattern, reg_extended) != RegexCode::okay) ...
//     if (regexec(program, subject) == RegexCode::okay) ...
//
// Texts are views, in which NUL is an ordinary byte; a caller that wants C strings cuts them itself. The
// constants are in lower case because the C library's header takes the upper-case names for its macros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kiv {

namespace regex {
class Matcher;
}

enum class RegexCode {
    okay,
    nomatch,
    badpat,
    ecollate,
    ectype,
    eescape,
    esubreg,
    ebrack,
    eparen,
    ebrace,
    badbr,
    erange,
    espace,
    badrpt,
    empty,
    assertion,
    invarg,
};

// Flags for regcomp. Without reg_extended or reg_nospec the syntax is the basic one.
inline constexpr unsigned reg_extended = 1;
inline constexpr unsigned reg_icase = 2;
inline constexpr unsigned reg_nosub = 4;    // no slots are ever filled
inline constexpr unsigned reg_newline = 8;  // a newline ends a line, and "." and "[^x]" do not match it
inline constexpr unsigned reg_nospec = 16;  // every byte is literal

// Flags for regexec: the subject's start or end is not that of a line or of a word.
inline constexpr unsigned reg_notbol = 1;
inline constexpr unsigned reg_noteol = 2;

// Offsets into the subject; both are -1 for a group that took no part.
struct RegexMatch {
    std::int32_t start = -1;
    std::int32_t end = -1;

    bool took_part() const { return start >= 0; }
    bool empty() const { return start == end; }
    std::string_view in(std::string_view subject) const { return subject.substr(start, end - start); }
    bool operator==(const RegexMatch&) const = default;
};

// Owns a compiled pattern. Matching fills a bounded cache inside it, so it serves one thread at a time.
struct RegexProgram {
    std::size_t nsub = 0;  // the number of groups
    std::shared_ptr<regex::Matcher> program;

    // Roughly the bytes that it holds now.
    std::size_t footprint() const;
};

// Called now and then while a match takes long. It may throw to abandon the match; the program stays usable.
using RegexPoll = void (*)();

// Letter case and word bytes are those of the locale in force now. A pattern that nests too deep or expands
// too far gives `espace`.
[[nodiscard]] RegexCode regcomp(RegexProgram& program, std::string_view pattern, unsigned cflags);

// On a match, slot 0 gets the whole of it and slot n group n. Otherwise the slots are left alone.
[[nodiscard]] RegexCode regexec(const RegexProgram& program, std::string_view subject,
                                std::span<RegexMatch> slots = {}, unsigned eflags = 0,
                                RegexPoll poll = nullptr);

// Releases the program ahead of its destructor.
void regfree(RegexProgram& program);

struct RegexErrorText {
    const char* name;
    const char* explanation;
};

RegexErrorText regerror(RegexCode code);

}  // namespace kiv
