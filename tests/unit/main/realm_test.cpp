#include "main/server_api/realm.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(Realm, GetsTheOwnersTag) {
    const std::initializer_list<std::pair<std::string_view, std::string_view>> cases = {
        {R"(Basic realm="My Site")", R"(Basic realm="My Site-1000")"},
        {R"(Basic REALM = "a", Digest realm="" x)", R"(Basic realm="a-1000", Digest realm="-1000" x)"},
        {"Basic Realm= site more", "Basic realm=site-1000 more"},
        {R"(Basic realm="open)", R"(Basic realm="open-1000)"},
        {"Negotiate", R"(Negotiate realm="1000")"},
        {"Basic realm=", "Basic realm="},
    };
    for (const auto& [challenge, tagged] : cases) EXPECT_EQ(kiv_tag_realm(challenge, 1000).view(), tagged);
}

}  // namespace
}  // namespace kiv
