// How a text reads in a page as it reads in a file: markup as entities, a tab as four spaces, a line end as a
// break.
#pragma once

namespace kiv {

// Null for a byte that stands for itself. A space stands for itself too; whether it must be kept from the
// browser's folding depends on its neighbours, which only the caller knows.
constexpr const char* display_html_of(char c) {
    switch (c) {
        case '\t': return "&nbsp;&nbsp;&nbsp;&nbsp;";
        case '\n': return "<br />";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
    }
}

}  // namespace kiv
