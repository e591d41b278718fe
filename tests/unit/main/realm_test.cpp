/*
 * Checks how kiv_tag_realm works a number, here 1000, into an authentication challenge. With the
 * PCRE module's function hooked in, the number goes to the end of a realm's value; without it, a
 * challenge that already names a realm comes back unchanged. A challenge with no realm gets one
 * made of the number either way.
 */
#include "main/server_api/realm.h"

#include <gtest/gtest.h>

#include "engine/core/scope_guard.h"
#include "ext/pcre/realm.h"
#include "main/runtime.h"

namespace kiv {
namespace {

TEST(Realm, GetsTheOwnersTag) {
    const ScopedChange hook(runtime_hooks->tag_realms, kiv_pcre_tag_realms);
    // A bare value runs up to white space, so the comma of "site," lands before the number. Where
    // bare and quoted realms are mixed, only the quoted one is tagged.
    const std::initializer_list<std::pair<std::string_view, std::string_view>> cases = {
        {R"(Basic realm="My Site")", R"(Basic realm="My Site-1000")"},
        {R"(Basic REALM = "a", Digest realm="" x)", R"(Basic realm="a-1000", Digest realm="-1000" x)"},
        {"Basic Realm= site more", "Basic realm=site-1000 more"},
        {"Basic realm\t =site, realm=b", "Basic realm=site,-1000 realm=b"},
        {R"(Basic realm="open)", R"(Basic realm="open-1000)"},
        {R"(Basic realm=x, Digest realm="y")", R"(Basic realm=x, Digest realm="y-1000")"},
        {"Negotiate", R"(Negotiate realm="1000")"},
        {"Basic realm=", "Basic realm="},
    };
    for (const auto& [challenge, tagged] : cases) EXPECT_EQ(kiv_tag_realm(challenge, 1000).view(), tagged);
}

TEST(Realm, StaysAsItIsWithoutThePcreModule) {
    EXPECT_EQ(kiv_tag_realm(R"(Basic realm="a")", 1000).view(), R"(Basic realm="a")");
    EXPECT_EQ(kiv_tag_realm("Negotiate", 1000).view(), R"(Negotiate realm="1000")");
}

}  // namespace
}  // namespace kiv
