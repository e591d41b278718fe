// Printing source text as HTML, each kind of token in its own colour.
#pragma once

#include "engine/core/host.h"

namespace kiv {

// The values of the font tags' colour attribute.
struct HighlightColors {
    String html;
    String comment;
    String default_color;
    String string;
    String keyword;
};

// Fails, after the host's message, when the file cannot be opened.
Status vorn_highlight_source_file(const String& file_name, const HighlightColors& colors);

// Code must stand between tags, as in a file.
void vorn_highlight_source_string(const String& source, const HighlightColors& colors);

}  // namespace kiv
