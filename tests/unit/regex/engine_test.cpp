// The POSIX engine on chosen patterns: above all the syntaxes and flags that scripts cannot ask for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/regex.h"

namespace kiv {
namespace {

constexpr unsigned basic = 0;

// The slots as "0-4 0-1 -", or the name of the code.
std::string outcome(std::string_view pattern, unsigned cflags, std::string_view subject,
                    unsigned eflags = 0) {
    RegexProgram program;
    RegexCode code = regcomp(program, pattern, cflags);
    // One slot for the overall match and one for each group.
    std::vector<RegexMatch> slots(program.nsub + 1);
    if (code == RegexCode::okay) code = regexec(program, subject, slots, eflags);
    // A refused pattern and a subject without a match come back the same way, so a table row can
    // expect either.
    if (code != RegexCode::okay) return regerror(code).name;
    std::string text;
    for (const RegexMatch slot : slots) {
        if (!text.empty()) text += ' ';
        text += slot.took_part() ? std::to_string(slot.start) + '-' + std::to_string(slot.end) : "-";
    }
    return text;
}

struct Example {
    const char* pattern;
    const char* subject;
    const char* expected;
    // Rows that need no execution flags leave this out.
    unsigned eflags = 0;
};

void expect_outcomes(unsigned cflags, std::initializer_list<Example> examples) {
    for (const auto& [pattern, subject, expected, eflags] : examples) {
        EXPECT_EQ(outcome(pattern, cflags, subject, eflags), expected) << pattern << " on " << subject;
    }
}

// The empty subject does no harm: a pattern that wrongly compiled would give positions or
// REG_NOMATCH, neither of which is a name expected here.
void expect_refused(unsigned cflags, const char* name, std::initializer_list<const char*> patterns) {
    for (const char* pattern : patterns) EXPECT_EQ(outcome(pattern, cflags, ""), name) << pattern;
}

TEST(Regex, NamesTheFirstErrorOfAPattern) {
    // The last pattern is also unclosed, but the empty branch is met before the missing
    // parenthesis.
    expect_refused(reg_extended, "REG_EMPTY", {"", "a|", "|a", "a||b", "(|a)", "(a|"});
    expect_refused(reg_extended, "REG_EPAREN", {"(", "(a", "((a)"});
    // A repetition needs something to repeat, which neither an anchor nor another repetition is.
    expect_refused(reg_extended, "REG_BADRPT", {"*a", "a|+", "(?a)", "{1}", "^*", "a**", "a+?", "a{1}{2}"});
    // Counts end at 255. A reversed or oversized bound is reported before its missing brace, and
    // the long number must not wrap round to a small one. With x in it, a bound is bad if a brace
    // still follows and unclosed if none does.
    expect_refused(reg_extended, "REG_BADBR", {"a{256}", "a{3,2}", "a{3,2", "a{1x}", "a{99999999999"});
    expect_refused(reg_extended, "REG_EBRACE", {"a{2", "a{2,", "a{2x"});
    expect_refused(reg_extended, "REG_EESCAPE", {"a\\"});
    expect_refused(reg_extended, "REG_EBRACK", {"[", "[]", "[^]", "[a", "[[:", "[[:alpha", "[[.a]", "[[=a"});
    expect_refused(reg_extended, "REG_ECTYPE", {"[[:Alpha:]]", "[[:alphas:]]", "[[:alpha]]", "[[:]]"});
    expect_refused(reg_extended, "REG_ECOLLATE", {"[[.spc.]]", "[[..]]", "[[=a]", "[[=-=]]"});
    // Bytes are ordered as signed values, which puts \xff, as -1, below a and makes that range a
    // reversed one.
    expect_refused(reg_extended, "REG_ERANGE", {"[z-a]", "[a-c-e]", "[a-\xff]", "[[:digit:]-z]"});
    expect_refused(basic, "REG_EMPTY", {""});
    expect_refused(basic, "REG_BADRPT", {"a**", "\\{1\\}", "a*\\{2\\}"});
    expect_refused(basic, "REG_EPAREN", {"\\(", "\\(a", "a\\)", "\\}"});
    // A reference needs a group that is already closed: the first comes before its group, the
    // second stands inside it.
    expect_refused(basic, "REG_ESUBREG", {"\\1\\(a\\)", "\\(a\\1\\)"});
    // The extended syntax takes the same bound, with no least count, as plain text.
    expect_refused(basic, "REG_BADBR", {"a\\{,3\\}"});
    expect_refused(basic, "REG_EBRACE", {"a\\{1}"});
    // A pattern taken literally cannot also ask for the extended syntax.
    expect_refused(reg_extended | reg_nospec, "REG_INVARG", {"a"});
}

TEST(Regex, ReadsTheOddCornersOfTheExtendedSyntax) {
    // The extended syntax has no back-references, so \1 is just the digit 1. Within brackets a
    // backslash is an ordinary character: [\n] takes a backslash or an n but no newline. The range
    // from \xff to a runs from -1 to 97 as signed bytes and so leaves out \xfe, which is -2. An
    // underscore belongs to a word, so the only b that starts one in "ab _b b" is the last. With
    // reg_notbol or reg_noteol, the edge of the subject is no word boundary either.
    expect_outcomes(reg_extended, {
                                      {"a{,3}", "a{,3}", "0-5"},
                                      {"a)", "a)", "0-2"},
                                      {"(a)\\1\\d", "aa1d", "1-4 1-2"},
                                      {"a()b{0}", "ab", "0-1 1-1"},
                                      {"a{0}", "a", "0-0"},
                                      {"[]a]+[^]a]", "x]ab", "1-4"},
                                      {"[a-][\\n]+", "-\\n\n", "0-3"},
                                      {"[+--]+", "*+,-.", "1-4"},
                                      {"[\xff-a]+", "b\xfe\xff\x01", "2-4"},
                                      {"[[.space.][=a=][.zero.]-[.two.]]+", "3 a12", "1-5"},
                                      {"[[:punct:]]+", "9:@[`{~a", "1-7"},
                                      {"[[:<:]]b", "ab _b b", "6-7"},
                                      {"b[[:>:]]$", "b bb", "3-4"},
                                      {"[[:<:]]b", "b", "REG_NOMATCH", reg_notbol},
                                      {"b[[:>:]]", "b", "REG_NOMATCH", reg_noteol},
                                  });
}

TEST(Regex, FillsGroupsLongestFirstFromTheLeft) {
    // The overall match comes first, then each group from the left is as long as that allows. In
    // "abcd", ab and c would stop at 3, so the first group settles for a; once (d*) can take the
    // rest, it gets ab. A group inside a loop reports the last iteration only, so in "((a)|b)+"
    // the inner group is unset after b. A starred group that takes no part is unset, while (b*)*
    // still takes one empty iteration.
    expect_outcomes(reg_extended, {
                                      {"(a|ab)(c|bcd)", "abcd", "0-4 0-1 1-4"},
                                      {"(a|ab)(c|bcd)(d*)", "abcd", "0-4 0-2 2-3 3-4"},
                                      {"(a)*", "aaa", "0-3 2-3"},
                                      {"(a)|b", "b", "0-1 -"},
                                      {"(a)|(a)", "a", "0-1 0-1 -"},
                                      {"((a)|b)+", "ab", "0-2 1-2 -"},
                                      {"(a|ab|bc)+", "abc", "0-3 1-3"},
                                      {"(a)*(b*)*", "c", "0-0 - 0-0"},
                                      {"(a|aa){1,3}", "aaa", "0-3 2-3"},
                                      {"(.*)(^|b)(.*)", "ac", "0-2 0-0 0-0 0-2"},
                                      {"(a*)b{40}(b*)(b)", "abbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                                       "0-44 0-1 41-43 43-44"},
                                  });
}

TEST(Regex, ReadsTheBasicSyntaxWithItsBackReferences) {
    // A star at the start or after the leading anchor is plain text, as are anchors in the middle;
    // in "a$*" the dollar is therefore a character that repeats. In "aaaba" a match from 0 would
    // need three a's after the b and one from 1 would need two, so it starts at 2. A reference to
    // a group that took no part fails, which is why "ba" has no match. A starred group that can be
    // empty ends with an empty iteration, hence 2-2.
    expect_outcomes(basic, {
                               {"*a+(|){1}?", "*a+(|){1}?", "0-10"},
                               {"^*a^$b$", "*a^$b", "0-5"},
                               {"\\(^a$\\)\\(\\)", "a", "0-1 0-1 1-1"},
                               {"a$*", "a$$", "0-3"},
                               {"a\\{2,\\}", "abaaa", "2-5"},
                               {"\\(a*\\)b\\1", "aabaa", "0-5 0-2"},
                               {"\\(a*\\)b\\1", "aaaba", "2-5 2-3"},
                               {"\\(a*\\)b\\1", "abaaa", "0-3 0-1"},
                               {"\\([ab]\\)\\{1,2\\}\\1", "abb", "0-3 1-2"},
                               {"\\(a\\)*b\\1", "ba", "REG_NOMATCH"},
                               {"\\(a*\\)*b\\1", "aab", "0-3 2-2"},
                           });
}

// A bound's copies beyond its least count are optional parts, with a back-reference before or after them.
TEST(Regex, TakesOrLeavesTheOptionalCopiesOfABoundBesideABackReference) {
    // In "aaaaa" the group and at most three copies of it reach 4, while "aab" has one copy where
    // two are needed. For "aaa" the group first takes two letters, finds only one left for the
    // reference and falls back to one. In "cac" the match from 0 leaves the group unset, and the
    // one from 1 has no second a.
    expect_outcomes(basic, {
                               {"\\(a\\)\\1\\{1,2\\}", "aabc", "0-2 0-1"},
                               {"\\(a\\)\\1\\{1,2\\}", "aaab", "0-3 0-1"},
                               {"\\(a\\)\\1\\{0,2\\}", "ab", "0-1 0-1"},
                               {"\\(a\\)\\1\\{2,3\\}", "aaab", "0-3 0-1"},
                               {"\\(a\\)\\1\\{2,3\\}", "aaaaa", "0-4 0-1"},
                               {"\\(a\\)\\1\\{2,3\\}", "aab", "REG_NOMATCH"},
                               {"x\\{0,1\\}\\(a\\)\\1", "aa", "0-2 0-1"},
                               {"x\\{0,1\\}\\(a\\)\\1", "xaa", "0-3 1-2"},
                               {"\\(a\\)x\\{0,1\\}\\1", "aa", "0-2 0-1"},
                               {"\\(a\\)x\\{0,1\\}\\1", "axa", "0-3 0-1"},
                               {"a\\{1,2\\}\\(b\\)\\1", "abb", "0-3 1-2"},
                               {"a\\{1,2\\}\\(b\\)\\1", "aabb", "0-4 2-3"},
                               {"\\(a\\{0,1\\}\\)*b\\1", "b", "0-1 0-0"},
                               {"\\(a\\{0,1\\}\\)*b\\1", "aba", "0-3 0-1"},
                               {"\\(a\\{1,2\\}\\)\\1", "aaa", "0-2 0-1"},
                               {"\\(a\\{1,2\\}\\)\\1", "aaaa", "0-4 0-2"},
                               {"\\([ab]\\)\\{0,2\\}c\\1", "abcb", "0-4 1-2"},
                               {"\\([ab]\\)\\{0,2\\}c\\1", "aca", "0-3 0-1"},
                               {"\\([ab]\\)\\{0,2\\}c\\1", "cac", "REG_NOMATCH"},
                               {"\\(a\\)\\{1,3\\}\\1", "aaab", "0-3 1-2"},
                               {"\\(a\\)\\(x\\1\\)\\{1,3\\}", "axaxab", "0-5 0-1 3-5"},
                               {"\\(\\(a\\)\\2\\{1,2\\}\\)b\\1", "aabaa", "0-5 0-2 0-1"},
                           });
}

TEST(Regex, HonoursItsFlags) {
    // The reference compares bytes exactly even when case is ignored: at 0 the group holds a and
    // the next letter is A, so the match starts at 1.
    EXPECT_EQ(outcome("\\(a\\)\\1", reg_icase, "aAA"), "1-3 1-2");
    EXPECT_EQ(outcome("[^a]", reg_icase, "aAb"), "2-3");
    // Taken literally, the pattern may end in a backslash without being refused.
    EXPECT_EQ(outcome("a.\\", reg_nospec, "ab\\a.\\"), "3-6");
    EXPECT_EQ(outcome("^b$", reg_newline, "a\nb\nc"), "2-3");
    // With reg_newline neither the dot nor a negated set takes a newline.
    EXPECT_EQ(outcome("a(.|[^x])b", reg_extended | reg_newline, "a\nb"), "REG_NOMATCH");
    // The search succeeds, but the slots stay unset.
    EXPECT_EQ(outcome("(b)", reg_extended | reg_nosub, "ab"), "- -");
    // The subject's length counts, not a NUL: the dot takes the zero byte.
    EXPECT_EQ(outcome("a.b", basic, std::string_view("a\0b", 3)), "0-3");
}

TEST(Regex, AReleasedProgramIsABadPattern) {
    RegexProgram program;
    ASSERT_EQ(regcomp(program, "a", basic), RegexCode::okay);
    regfree(program);
    // Releasing twice must do no harm, and the search afterwards must return an error instead of
    // using freed memory.
    regfree(program);
    EXPECT_EQ(regexec(program, "a"), RegexCode::badpat);
}

// After an a come exactly 30 letters, so a state must know which of the latest positions held an
// a: up to about 2^31 combinations, far too many to keep.
TEST(Regex, StaysRightAndSmallWhenAPatternHasTooManyStatesToRemember) {
    std::minstd_rand random;
    std::string subject;
    while (subject.size() < 60'000) subject += random() % 2 == 0 ? 'a' : 'b';
    // The only c is at the very end, so the whole subject has to be read. The a just before the 30
    // b's is the one that fits, and the group ends at 60,000.
    subject += 'a' + std::string(30, 'b') + 'c';
    RegexProgram program;
    ASSERT_EQ(regcomp(program, "^([ab]*)a[ab]{30}c", reg_extended), RegexCode::okay);
    std::vector<RegexMatch> slots(2);
    ASSERT_EQ(regexec(program, subject, slots), RegexCode::okay);
    EXPECT_EQ(slots[1], (RegexMatch{0, 60'000}));
    // Measured after the search; the limit is 9 MiB.
    EXPECT_LT(program.footprint(), 9U << 20);
}

TEST(Regex, AnEndlessMatchCanBeAbandoned) {
    struct TimeOut {};
    // Static, so that the lambda can use it without a capture, and set separately so that a
    // repeated run starts afresh.
    static int polls_left;
    polls_left = 10'000;
    const RegexPoll poll = [] {
        if (--polls_left == 0) throw TimeOut();
    };
    RegexProgram program;
    ASSERT_EQ(regcomp(program, "^\\(a*\\)*\\([bc]\\)\\2", basic), RegexCode::okay);
    // The b is followed by c, so \2 never fits, however the 60 a's are divided among the
    // iterations; there are 2^59 ways to divide them.
    EXPECT_THROW(std::ignore = regexec(program, std::string(60, 'a') + "bc", {}, 0, poll), TimeOut);
    // The same program must still work after an exception has passed through a search.
    EXPECT_EQ(regexec(program, "abb"), RegexCode::okay);
}

// Each way the search tries polls once. Were the copies tried in every mix, these would take 2^254 ways.
TEST(Regex, TriesTheCopiesOfABoundBesideABackReferenceInFewWays) {
    struct TooManyWays {};
    static int polls_left;
    const RegexPoll poll = [] {
        if (--polls_left == 0) throw TooManyWays();
    };
    // The letters at the two ends differ, so no pattern here can match and the search has to
    // exhaust its ways.
    const std::string subject = "b" + std::string(255, 'a') + "c";
    for (const char* pattern :
         {"\\([bc]\\)a\\{1,255\\}\\1", "\\([bc]\\)\\(a\\{0,1\\}\\)\\{1,255\\}\\1",
          "\\([bc]\\)\\(a\\{1,9\\}\\)\\{1,9\\}\\1", "\\([bc]\\)\\(a\\{0,1\\}b*\\)\\{0,40\\}\\1"}) {
        RegexProgram program;
        ASSERT_EQ(regcomp(program, pattern, basic), RegexCode::okay);
        // Each pattern gets a million polls of its own.
        polls_left = 1'000'000;
        // Starts as okay, so that a search cut short by the exception also fails the check below.
        RegexCode code = RegexCode::okay;
        EXPECT_NO_THROW(code = regexec(program, subject, {}, 0, poll)) << pattern;
        EXPECT_EQ(code, RegexCode::nomatch) << pattern;
    }
}

// The states are soon all known, after which a scan looks up a byte at a time.
TEST(Regex, ALongScanIsPolledAsItGoes) {
    static size_t polls;
    polls = 0;
    RegexProgram program;
    ASSERT_EQ(regcomp(program, "[xy]+", reg_extended), RegexCode::okay);
    // 64 MiB without an x or y: at least 64 polls means one per MiB on average, so a caller can
    // interrupt even a scan that meets nothing new.
    EXPECT_EQ(regexec(program, std::string(size_t{64} << 20, 'a'), {}, 0, [] { ++polls; }),
              RegexCode::nomatch);
    EXPECT_GE(polls, 64U);
}

}  // namespace
}  // namespace kiv
