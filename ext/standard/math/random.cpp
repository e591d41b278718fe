// Pseudo-random numbers and unique ids.
#include "ext/standard/math/random.h"

#include <algorithm>
#include <random>

#include "engine/core/unit_state.h"
#include "engine/module/parse_args.h"
#include "engine/value/number_text.h"
#include "ext/standard/math/functions.h"
#include "platform/clock.h"
#include "platform/entropy.h"

namespace kiv {
namespace {

Long automatic_seed() {
    return static_cast<Long>(system_random());
}

// The top bits of a 64-bit linear congruential generator.
class SmallGenerator {
public:
    static constexpr Long max = kiv_rand_max;

    explicit SmallGenerator(Long seed = automatic_seed()) : state_(static_cast<std::uint32_t>(seed)) {
        next();
    }

    Long next() {
        state_ = state_ * 6364136223846793005U + 1442695040888963407U;
        return static_cast<Long>(state_ >> 49);
    }

private:
    std::uint64_t state_;
};

// MT19937 with the seeding of its first edition, whose sequences scripts rely on.
class Twister {
public:
    static constexpr Long max = long_max;

    explicit Twister(Long seed = automatic_seed()) {
        InitialState state{static_cast<std::uint32_t>(seed) | 1};
        engine_.seed(state);
    }

    Long next() { return static_cast<Long>(engine_() >> 1); }

private:
    struct InitialState {
        using result_type = std::uint32_t;

        template <class Iterator>
        void generate(Iterator begin, Iterator end) {
            std::generate(begin, end, [this] { return std::exchange(word, word * 69069); });
        }

        std::uint32_t word;
    };

    std::mt19937 engine_;
};

// L'Ecuyer's combination of two multiplicative generators.
class CombinedGenerator {
public:
    double next() {
        // Not quite the inverse of the modulus.
        constexpr double scale = 4.656613e-10;
        first_ = first_ * 40014 % first_modulus;
        second_ = second_ * 40692 % second_modulus;
        const std::int64_t difference = first_ - second_;
        return static_cast<double>(difference < 1 ? difference + first_modulus - 1 : difference) * scale;
    }

private:
    static constexpr std::int64_t first_modulus = 2147483563;
    static constexpr std::int64_t second_modulus = 2147483399;

    std::int64_t first_ = static_cast<std::int64_t>(system_random() % (first_modulus - 1)) + 1;
    std::int64_t second_ = static_cast<std::int64_t>(system_random() % (second_modulus - 1)) + 1;
};

// Each request seeds its own generators from the kernel at their first use. So neither a seed that a script
// sets nor a state that it works out from the numbers it saw tells anything about a later request, which may
// be another site's. The ids' clock is the process's, so that no two of its ids are equal.
RequestLocal<SmallGenerator> small_generator;
RequestLocal<Twister> twister;
RequestLocal<CombinedGenerator> combined_generator;
ProcessLocal<TimeOfDay> last_id_time;

template <class Generator>
void reseed(Call& call, Generator& generator) {
    std::optional<Long> seed;
    if (vorn_parse_args(call, "|l", seed) == Status::ok)
        generator = Generator(seed ? *seed : automatic_seed());
}

template <class Generator>
void draw(Call& call, Generator& generator) {
    if (call.count() == 0) return call.returns(generator.next());
    Long low = 0;
    Long high = 0;
    if (vorn_parse_args(call, "ll", low, high) != Status::ok) return;
    const double span = static_cast<double>(high) - low + 1.0;
    call.returns(low + static_cast<std::int64_t>(span * generator.next() / (Generator::max + 1.0)));
}

// A time of day that no earlier id of this process has had.
TimeOfDay unique_time() {
    for (;;) {
        const TimeOfDay now = time_of_day();
        if (now != std::exchange(*last_id_time, now)) return now;
    }
}

}  // namespace

Long kiv_rand() {
    return small_generator->next();
}

double kiv_combined_lcg() {
    return combined_generator->next();
}

void fn_srand(Call& call) {
    reseed(call, *small_generator);
}

void fn_rand(Call& call) {
    draw(call, *small_generator);
}

void fn_getrandmax(Call& call) {
    if (call.expect_args(0)) call.returns(SmallGenerator::max);
}

void fn_mt_srand(Call& call) {
    reseed(call, *twister);
}

void fn_mt_rand(Call& call) {
    draw(call, *twister);
}

void fn_mt_getrandmax(Call& call) {
    if (call.expect_args(0)) call.returns(Twister::max);
}

void fn_lcg_value(Call& call) {
    call.returns(kiv_combined_lcg());
}

void fn_uniqid(Call& call) {
    constexpr size_t longest_prefix = 114;
    String prefix;
    bool more_entropy = false;
    if (vorn_parse_args(call, "s|b", prefix, more_entropy) != Status::ok) return;
    if (prefix.size() > longest_prefix) {
        vorn_report_error(Level::warning, "The prefix to uniqid should not be more than 114 characters.");
        return;
    }
    const TimeOfDay time = unique_time();
    String id =
        String::format("%s%08x%05x", prefix.c_str(), static_cast<unsigned>(time.seconds), time.microseconds);
    if (more_entropy) id += double_to_fixed_text(10 * kiv_combined_lcg(), 8);
    call.returns(std::move(id));
}

}  // namespace kiv
