/*
 * Compares the engine's number formatting and parsing with printf, strtod and strtoll on many
 * random inputs, so the C library itself says what is right. The generators have fixed seeds, so a
 * failing round comes back on the next run. A reading has to match in its value and in the number
 * of bytes it took.
 */
#include "engine/value/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace kiv {
namespace {

TEST(NumberText, DoublesPrintAsTheCLibraryPrintsThem) {
    std::mt19937_64 random(1);
    // Room for the longest text: 309 digits before the point, the point, 1200 decimals and a sign
    // make 1511 bytes.
    std::array<char, 2048> expected{};
    for (int round = 0; round < 20000; ++round) {
        // Even rounds take any bit pattern as a double, subnormals included; odd rounds take up to
        // five digits scaled by 10^-22 to 10^18.
        const double number = round % 2 == 0
                                  ? std::bit_cast<double>(random())
                                  : static_cast<double>(random() % 100000) * std::pow(10, round % 41 - 22);
        // Usually -1 to 20. printf takes a negative precision as none given, while the fixed form
        // below gets its absolute value, 1.
        const int precision = round % 100 == 0 ? 1200 : static_cast<int>(random() % 22) - 1;
        if (!std::isfinite(number)) continue;
        std::snprintf(expected.data(), expected.size(), "%.*G", precision, number);
        ASSERT_STREQ(double_to_text(number, precision).c_str(), expected.data());
        std::snprintf(expected.data(), expected.size(), "%.*f", std::abs(precision), number);
        ASSERT_STREQ(double_to_fixed_text(number, std::abs(precision)).c_str(), expected.data());
    }
}

// Gives 0 to 13 bytes, so the empty text occurs too. A character repeated in the alphabet comes up
// more often.
std::string random_text(std::mt19937& random, std::string_view alphabet) {
    std::string text(random() % 14, ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    return text;
}

TEST(NumberText, DecimalFormsReadAsTheCLibraryReadsThem) {
    std::mt19937 random(1);
    for (int round = 0; round < 100000; ++round) {
        const std::string text = random_text(random, "00112599999..eE+- ");
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        const Reading<double> reading = read_double(text);
        // The bits are compared because 0.0 == -0.0, and "-0" has to keep its sign.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(reading.value), std::bit_cast<std::uint64_t>(expected))
            << text;
        ASSERT_EQ(text.c_str() + reading.length, end) << text;
    }
}

TEST(NumberText, IntegersReadAsTheCLibraryReadsThemButIn32Bits) {
    std::mt19937 random(1);
    for (int round = 0; round < 100000; ++round) {
        const std::string text = random_text(random, "000011277799fxX+- ");
        const int base = std::array{0, 8, 10, 16, 36}[round % 5];
        char* end = nullptr;
        // A long long holds values beyond 32 bits, so the result tells both the clamped value and
        // whether there was an overflow. Where strtoll itself saturates, the value still lies
        // outside 32 bits.
        const long long expected = std::strtoll(text.c_str(), &end, base);
        const Reading<Long> reading = read_long(text, base);
        ASSERT_EQ(reading.value, clamp_to_long(expected)) << text;
        ASSERT_EQ(reading.overflowed, !fits_long(expected)) << text;
        ASSERT_EQ(text.c_str() + reading.length, end) << text;
    }
}

}  // namespace
}  // namespace kiv
