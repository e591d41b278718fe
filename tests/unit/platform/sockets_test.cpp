#include "platform/sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(DottedQuad, FillsTheAddressFromItsHighEnd) {
    // 010 is decimal ten, not octal eight. 4294967297 is 2^32 + 1, which would pass for 1 if it
    // wrapped in 32 bits.
    const std::pair<const char*, std::string_view> cases[] = {
        {"1.2.3.4", "1.2.3.4"},   {"127.1", "127.1.0.0"},   {"010", "10.0.0.0"},   {"", "0.0.0.0"},
        {"1..255.", "1.0.255.0"}, {"256.1.1.1", "none"},    {"1.2.3.4.5", "none"}, {"1.2.3.4.", "none"},
        {"1.2.3.x", "none"},      {"4294967297.1", "none"},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<in_addr> address = kiv_parse_dotted_quad(text);
        EXPECT_EQ(address ? inet_ntoa(*address) : "none", expected) << text;
    }
}

}  // namespace
}  // namespace kiv
