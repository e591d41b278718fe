// The older URL rewriter, for modules that want its ways: it knows five fixed attributes, only ever inserts,
// and holds nothing back. Sessions use url_scanner.h.
#pragma once

#include "ext/standard/url_rewriter/url_scanner.h"

namespace kiv {

// What to insert at the end of an attribute's URL so that it carries `data`. Empty when it gets nothing.
String kiv_url_attr_addon(std::string_view tag, std::string_view attribute, std::string_view url,
                          std::string_view data);

// Each call goes on where the last one stopped.
String kiv_url_adapt(std::string_view html, std::string_view data);
String kiv_url_adapt_simple(std::string_view html, UrlVariable variable);

void kiv_url_adapt_reset();

}  // namespace kiv
