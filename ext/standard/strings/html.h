// Replacing characters by HTML character references.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Which characters are replaced: only those that mean something in markup, or all that have an entity.
enum HtmlTable : Long { html_special_chars = 0, html_entities = 1 };

// The bits of a quote style. By default double quotes are replaced and single ones are not.
enum QuoteStyle : Long { quotes_compatible = 1, quotes_escape_single = 2, quotes_keep_double = 4 };

// An unknown character set means ISO-8859-1.
String kiv_html_escape(const String& text, HtmlTable table = html_special_chars,
                       Long quote_style = quotes_compatible, std::string_view charset_name = {});

void kiv_html_startup();

}  // namespace kiv
