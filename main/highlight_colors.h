// The colours of highlighted source, as the directives now have them.
#pragma once

#include "engine/compiler/highlighter.h"
#include "engine/module/directives.h"

namespace kiv {

inline HighlightColors kiv_load_highlight_colors() {
    const auto color = [](std::string_view name) { return String(vorn_ini_get_string(name).value_or("")); };
    return {color("highlight.html"), color("highlight.comment"), color("highlight.default"),
            color("highlight.string"), color("highlight.keyword")};
}

}  // namespace kiv
