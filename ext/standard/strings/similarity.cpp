// How far two texts are apart, and how much they share.
#include <algorithm>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

struct EditCosts {
    std::int64_t insertion;
    std::int64_t replacement;
    std::int64_t deletion;
};

// -1 for texts that are too long, unless one of them is empty.
std::int64_t kiv_levenshtein(std::string_view from, std::string_view to, EditCosts costs) {
    constexpr size_t longest = 255;
    if (from.empty()) return std::ssize(to) * costs.insertion;
    if (to.empty()) return std::ssize(from) * costs.deletion;
    if (from.size() > longest || to.size() > longest) return -1;

    // row[n] is the cost of turning the bytes of `from` seen so far into the first n bytes of `to`.
    std::array<std::int64_t, longest + 1> row;
    row[0] = 0;
    for (size_t n = 0; n < to.size(); ++n) row[n + 1] = row[n] + costs.insertion;
    for (const char byte : from) {
        std::int64_t diagonal = std::exchange(row[0], row[0] + costs.deletion);
        for (size_t n = 0; n < to.size(); ++n) {
            const std::int64_t replaced = diagonal + (byte == to[n] ? 0 : costs.replacement);
            diagonal = row[n + 1];
            row[n + 1] = std::min(std::min(replaced, diagonal + costs.deletion), row[n] + costs.insertion);
        }
    }
    return row[to.size()];
}

struct CommonRun {
    size_t in_a = 0;
    size_t in_b = 0;
    size_t length = 0;
};

// Of runs that tie, the one that comes first in `a` wins, and then the first in `b`.
CommonRun longest_common_run(std::string_view a, std::string_view b) {
    CommonRun best;
    for (size_t i = 0; i + best.length < a.size(); ++i) {
        vorn_poll_interrupt();
        for (size_t j = 0; j + best.length < b.size() && i + best.length < a.size(); ++j) {
            // A longer run has to agree on this byte, which few do.
            if (a[i + best.length] != b[j + best.length]) continue;
            const std::string_view rest = a.substr(i);
            const size_t length = std::ranges::mismatch(rest, b.substr(j)).in1 - rest.begin();
            if (length > best.length) best = {i, j, length};
        }
    }
    return best;
}

size_t kiv_similar_count(std::string_view first, std::string_view second) {
    size_t shared = 0;
    std::vector<std::pair<std::string_view, std::string_view>> pending{{first, second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const CommonRun run = longest_common_run(a, b);
        if (run.length == 0) continue;
        shared += run.length;
        pending.emplace_back(a.substr(0, run.in_a), b.substr(0, run.in_b));
        pending.emplace_back(a.substr(run.in_a + run.length), b.substr(run.in_b + run.length));
    }
    return shared;
}

}  // namespace

void fn_levenshtein(Call& call) {
    if (call.count() != 2 && call.count() != 3 && call.count() != 5) return call.wrong_arg_count();
    const String from = call.string(0);
    const String to = call.string(1);
    std::int64_t distance = -1;
    if (call.count() == 3) {
        call.string(2);
        vorn_report_error(Level::warning, "the general Levenshtein support is not there yet");
    } else {
        distance =
            kiv_levenshtein(from, to, {call.integer_or(2, 1), call.integer_or(3, 1), call.integer_or(4, 1)});
    }
    if (distance < 0) vorn_report_error(Level::warning, "levenshtein(): argument string(s) too long");
    call.returns(clamp_to_long(distance));
}

void fn_similar_text(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String first = call.string(0);
    const String second = call.string(1);
    const size_t shared = kiv_similar_count(first, second);
    if (call.has(2)) {
        const auto total = static_cast<double>(first.size() + second.size());
        call.writable(2) = shared == 0 ? 0.0 : static_cast<double>(shared) * 200 / total;
    }
    call.returns(shared);
}

}  // namespace kiv
