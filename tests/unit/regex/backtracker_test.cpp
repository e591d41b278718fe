// The search for patterns with back-references against the dissector, which finds the groups of all others.
//
// A pattern P matches where P\(\)\N does, N naming the empty group added at its end, but only the second one
// goes through the search. Over bounds, the two must report the same groups. A loop is left out: the search
// lets it end with an iteration that takes nothing, which the dissector does not count.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "regex/regex.h"

namespace kiv {
namespace {

constexpr size_t most_groups = 8;  // one is left for the group that the reference names

class Generator {
public:
    std::string pattern(int depth = 0) {
        std::string text;
        do {
            if (depth < 2 && groups_ < most_groups && one_in(3)) {
                ++groups_;
                text += "\\(" + pattern(depth + 1) + "\\)";
            } else {
                text += pick({"a", "a", "b", ".", "[ab]"});
            }
            if (one_in(2)) text += "\\{" + pick({"0", "2", "0,1", "0,2", "1,2", "1,3", "2,3"}) + "\\}";
        } while (!one_in(2));
        return text;
    }

    std::string with_reference(const std::string& pattern) {
        return pattern + "\\(\\)\\" + std::to_string(std::exchange(groups_, 0) + 1);
    }

    std::string subject() {
        std::string text;
        while (!one_in(6)) text += pick({"a", "a", "b", "c"});
        return text;
    }

private:
    bool one_in(unsigned count) { return random_() % count == 0; }

    std::string pick(std::initializer_list<const char*> choices) {
        return choices.begin()[random_() % choices.size()];
    }

    size_t groups_ = 0;
    std::mt19937 random_;
};

// As "0-4 0-1 -".
std::string shown(std::span<const RegexMatch> slots) {
    std::string text;
    for (const RegexMatch slot : slots) {
        if (!text.empty()) text += ' ';
        text += slot.took_part() ? std::to_string(slot.start) + '-' + std::to_string(slot.end) : "-";
    }
    return text;
}

TEST(RegexBacktracker, FindsTheGroupsThatTheDissectorFinds) {
    Generator generator;
    for (int round = 0; round < 1000 && !HasFailure(); ++round) {
        const std::string pattern = generator.pattern();
        const std::string searched = generator.with_reference(pattern);
        RegexProgram dissected_program;
        RegexProgram searched_program;
        ASSERT_EQ(regcomp(dissected_program, pattern, 0), RegexCode::okay) << pattern;
        ASSERT_EQ(regcomp(searched_program, searched, 0), RegexCode::okay) << searched;
        for (int trial = 0; trial < 8; ++trial) {
            const std::string subject = generator.subject();
            std::vector<RegexMatch> expected(dissected_program.nsub + 1);
            std::vector<RegexMatch> found(searched_program.nsub + 1);
            const RegexCode code = regexec(dissected_program, subject, expected);
            ASSERT_STREQ(regerror(regexec(searched_program, subject, found)).name, regerror(code).name)
                << searched << " on " << subject;
            if (code != RegexCode::okay) continue;
            EXPECT_EQ(shown(std::span(found).first(expected.size())), shown(expected))
                << searched << " on " << subject;
        }
    }
}

}  // namespace
}  // namespace kiv
