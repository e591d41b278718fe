/*
 * Feeds small pages to the URL rewriter in two pieces, cut at each possible position, and expects
 * the joined output to be the same wherever the cut falls. The rewriter carries state from one
 * call to the next, so kiv_url_adapt_reset has to run before the next cut is tried.
 */
#include "ext/standard/url_rewriter/attribute_rewriter.h"

#include <gtest/gtest.h>

#include "engine/core/scope_guard.h"
#include "main/core_settings.h"

namespace kiv {
namespace {

TEST(AttributeRewriter, InsertsTheSameWhereverThePageIsCut) {
    const ScopedChange separator(core_settings->arg_separator_output, "&amp;");
    // Pairs of a page and its expected form; an empty second text means that the page comes out
    // unchanged.
    const std::initializer_list<std::pair<std::string_view, std::string_view>> cases = {
        {R"(<a href="x.html">)", R"(<a href="x.html?S=1">)"},
        {"<A id=i HREF = 'x?y=1'>", "<A id=i HREF = 'x?y=1&amp;S=1'>"},
        {R"(<area href=x#top><form action="#a#b">)", R"(<area href=x?S=1#top><form action="?S=1#a#b">)"},
        {"<frame src=x source=y><img src=x action=y >",
         "<frame src=x source=y?S=1><img src=x action=y?S=1 >"},
        {R"(<a href="x\"y">)", R"(<a href="x\"y?S=1">)"},
        {"<a href=>", "<a href=?S=1>"},
        {"<a href=#top>", "<a href=?S=1#top?S=1>"},
        {R"(<a href="mailto:x"><a href="x?S=1"><a href="x>y"></a href=x><a! href=x>)", ""},
    };
    for (const auto& [html, changed] : cases) {
        // The cuts at 0 and at the full length make one piece empty.
        for (size_t cut = 0; cut <= html.size(); ++cut) {
            String output = kiv_url_adapt_simple(html.substr(0, cut), {"S", "1"});
            output += kiv_url_adapt_simple(html.substr(cut), {"S", "1"});
            EXPECT_EQ(output.view(), changed.empty() ? html : changed) << "cut at " << cut;
            kiv_url_adapt_reset();
        }
    }
}

}  // namespace
}  // namespace kiv
