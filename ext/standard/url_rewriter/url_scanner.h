// Adds a variable to the links and forms of a page, which is how a session follows a client without cookies.
#pragma once

#include "engine/value/string.h"

namespace kiv {

struct ModuleEntry;

// Both texts are inserted as they are, without escaping.
struct UrlVariable {
    std::string_view name;
    std::string_view value;
};

// Registers `url_rewriter.tags`.
void kiv_url_rewriter_startup(const ModuleEntry& module);

// Begins a new page.
void kiv_url_rewriter_activate();

// The rewritten page as far as it can be decided. An unfinished token is carried to the next call, so it
// makes no difference where a page is cut; after the last chunk it goes out as it is.
String kiv_url_adapt_ext(std::string_view chunk, UrlVariable variable, bool is_last);

// Gives the page up, and hands back the bytes that were being carried.
String kiv_url_rewriter_deactivate();

String kiv_url_adapt_single_url(std::string_view url, UrlVariable variable);

}  // namespace kiv
