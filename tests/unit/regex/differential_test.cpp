// The POSIX engine against the C library's, over generated patterns in the syntax that both share.
#include <gtest/gtest.h>
#include <regex.h>

#include <random>
#include <string>
#include <vector>

#include "regex/regex.h"

namespace kiv {
namespace {

// Makes patterns and subjects from a few letters, so that they often match. The random numbers
// start from the default seed, so every run repeats the same cases in the same order.
class Generator {
public:
    // Groups and bounds take a backslash in the basic syntax and none in the extended one; escape_
    // holds that difference.
    explicit Generator(bool extended) : extended_(extended), escape_(extended ? "" : "\\") {}

    // The C library mishandles anchors within a repetition, so they stand only at the ends of top-level
    // branches.
    std::string pattern(int depth = 0) {
        std::string text;
        // Each round writes one branch of at least one atom, so no branch is empty, which the
        // engine would refuse. The basic syntax gets a single branch.
        do {
            if (!text.empty()) text += '|';
            if (depth == 0 && one_in(5)) text += '^';
            do {
                text += atom(depth) + repetition();
            } while (!one_in(2));
            if (depth == 0 && one_in(5)) text += '$';
        } while (extended_ && one_in(3));
        return text;
    }

    std::string subject() {
        std::string text;
        while (!one_in(8)) text += pick({"a", "a", "b", "b", "c", "B", "1", ".", "\n"});
        return text;
    }

    bool one_in(unsigned count) { return random_() % count == 0; }

private:
    std::string atom(int depth) {
        // The depth limit ends the recursion: groups nest at most two deep.
        if (depth < 2 && one_in(4)) return escape_ + '(' + pattern(depth + 1) + escape_ + ')';
        return pick({"a", "a", "b", "b", "c", ".", "\\.", "[ab]", "[^a]", "[b-c1]", "[[:alpha:]]"});
    }

    // Gives an atom at most one repetition, as a second one directly after it would be refused.
    std::string repetition() {
        if (one_in(2)) return "";
        if (one_in(3)) return escape_ + '{' + pick({"0", "2", "0,2", "1,3", "0,", "2,"}) + escape_ + '}';
        return extended_ ? pick({"*", "+", "?"}) : "*";
    }

    std::string pick(std::initializer_list<const char*> choices) {
        return choices.begin()[random_() % choices.size()];
    }

    bool extended_;
    std::string escape_;
    std::mt19937 random_;
};

// Owns a pattern compiled by the C library and searches with it.
class LibraryPattern {
public:
    LibraryPattern(const std::string& pattern, unsigned cflags) {
        const int flags = ((cflags & reg_extended) != 0 ? REG_EXTENDED : 0) |
                          ((cflags & reg_icase) != 0 ? REG_ICASE : 0) |
                          ((cflags & reg_newline) != 0 ? REG_NEWLINE : 0);
        // A constructor cannot use the fatal assertions, which return from the function they stand
        // in.
        EXPECT_EQ(::regcomp(&compiled_, pattern.c_str(), flags), 0) << pattern;
    }

    // A copy would share the compiled pattern's memory, and both destructors would free it.
    LibraryPattern(const LibraryPattern&) = delete;
    LibraryPattern& operator=(const LibraryPattern&) = delete;
    ~LibraryPattern() { ::regfree(&compiled_); }

    RegexMatch find(const std::string& subject, unsigned eflags) const {
        const int flags =
            ((eflags & reg_notbol) != 0 ? REG_NOTBOL : 0) | ((eflags & reg_noteol) != 0 ? REG_NOTEOL : 0);
        regmatch_t match;
        // A failed search becomes an unset match, for which took_part() is false.
        if (::regexec(&compiled_, subject.c_str(), 1, &match, flags) != 0) return {};
        return {match.rm_so, match.rm_eo};
    }

private:
    regex_t compiled_{};
};

// Compiles one random pattern with both engines and compares them on twelve subjects. A fatal
// assertion leaves only this function, so the caller has to look for failures itself.
void compare_on_one_pattern(Generator& generator, unsigned syntax) {
    const std::string pattern = generator.pattern();
    const unsigned cflags =
        syntax | (generator.one_in(4) ? reg_icase : 0) | (generator.one_in(4) ? reg_newline : 0);
    const LibraryPattern oracle(pattern, cflags);
    RegexProgram program;
    ASSERT_EQ(regcomp(program, pattern, cflags), RegexCode::okay) << pattern;
    for (int round = 0; round < 12; ++round) {
        const std::string subject = generator.subject();
        const unsigned eflags =
            (generator.one_in(6) ? reg_notbol : 0) | (generator.one_in(6) ? reg_noteol : 0);
        SCOPED_TRACE(testing::Message()
                     << pattern << " on \"" << subject << "\", flags " << cflags << ' ' << eflags);
        const RegexMatch expected = oracle.find(subject, eflags);
        const RegexCode expected_code = expected.took_part() ? RegexCode::okay : RegexCode::nomatch;
        std::vector<RegexMatch> slots(program.nsub + 1);
        // Asked without slots, the engine only has to say whether there is a match, and that
        // answer must agree with the one given when positions are wanted.
        ASSERT_EQ(regexec(program, subject, {}, eflags), expected_code);
        ASSERT_EQ(regexec(program, subject, slots, eflags), expected_code);
        // Without a match, expected is unset, so the first slot must be unset too.
        ASSERT_EQ(slots[0].start, expected.start);
        ASSERT_EQ(slots[0].end, expected.end);
        // Groups are not compared with the C library's. Each must be unset or lie, in order,
        // within the overall match.
        for (const RegexMatch group : slots) {
            const bool lies_within =
                expected.start <= group.start && group.start <= group.end && group.end <= expected.end;
            ASSERT_TRUE(lies_within || group == RegexMatch{});
        }
    }
}

TEST(RegexDifferential, TheOverallMatchIsTheCLibrarys) {
    for (const unsigned syntax : {reg_extended, 0U}) {
        Generator generator(syntax == reg_extended);
        // Up to 600 patterns with 12 subjects each, 7200 searches per syntax, stopping after the
        // first pattern that fails.
        for (int round = 0; round < 600 && !HasFailure(); ++round) compare_on_one_pattern(generator, syntax);
    }
}

}  // namespace
}  // namespace kiv
