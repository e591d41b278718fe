// The credits page.
#include <span>

#include "ext/standard/info/pages.h"
#include "main/info_tables.h"
#include "main/output/output.h"

namespace kiv {
namespace {

// Writes the credits page as HTML from the constant lists below. kiv_print_credits takes a set of
// bits and goes through the sections in a fixed order, so the bits choose what appears but not
// where. Each section goes out as one or two tables: print_team draws a single column,
// print_authors pairs every contribution with the same authors. Nothing is kept from one call to
// the next.
constexpr const char* developers = "The Kiv developers";

// The lists carry no count. print_authors takes a span, which gets its length from the array, so
// an entry can be added or removed here without changing anything else.
constexpr const char* core_contributions[] = {
    "Vorn Scripting Language Engine",      "Extension Module API",
    "UNIX Build and Modularization",       "Win32 Port",
    "Server API (SAPI) Abstraction Layer",
};

// clang-format off
constexpr const char* server_contributions[] = {
    "Web-Server Module", "Content Handlers", "Source Handler", "Per-Directory Settings", "Server Functions",
    "Sub-Requests", "Request Cycle", "Request Variables", "Request Bodies", "File Uploads",
    "Response Headers", "Authentication", "Output Layer", "Error Log", "Time Limits", "Test Host",
};

constexpr const char* module_contributions[] = {
    "Array Callbacks", "Array Cursor", "Array Filling", "Array Merging", "Array Searching", "Array Sets",
    "Array Sorting", "Array Splicing", "Assertions", "Base64", "Browser Capabilities", "Calendar",
    "Character Classes", "Character Sets", "Classes and Objects", "Command Quoting", "Compressed Files",
    "Compressed Output", "Compressed Strings", "Configuration Files", "Cookies", "Credits Page", "CSV",
    "Cyrillic Text", "Date Formatting", "Date Parsing", "Digests", "Directives", "Directories", "DNS",
    "Environment", "Error Handling", "File Copying", "File Status", "File Streams", "File System",
    "Formatted Input", "Formatted Output", "FTP Client", "FTP Opener", "Hebrew Text", "HTML Entities",
    "HTTP Opener", "Indirect Calls", "Information Page", "Letter Case", "Line Breaks", "Locales", "Mail",
    "Mathematics", "Meta Tags", "Natural Order", "Network Addresses", "Number Bases", "Output Buffering",
    "Packed Data", "Password Hashing", "Path Names", "Phonetic Keys", "Pipes", "POSIX", "Program Execution",
    "Query Strings", "Random Numbers", "Regular Expressions (ereg)", "Regular Expressions (preg)",
    "Rounding", "Serialization", "Session Formats", "Session Storage", "Sessions", "Shutdown Functions",
    "Sockets", "String Escapes", "String Replacement", "String Searching", "String Similarity",
    "String Splitting", "Syntax Highlighting", "Tag Stripping", "Ticks", "Types", "URL Parsing",
    "URL Rewriting", "Variable Dumps", "Version Comparison", "XML",
};
// clang-format on

void print_team(const char* heading, std::initializer_list<const char*> rows) {
    // The heading is a row of the table itself, so it has to come after the open call and before
    // the rows.
    kiv_info_table_open();
    kiv_info_header_row({heading});
    for (const char* row : rows) kiv_info_row({row});
    kiv_info_table_close();
}

// The second column is the same for each row, so a list needs to hold only the names of the
// contributions.
void print_authors(const char* heading, const char* column, std::span<const char* const> contributions) {
    kiv_info_table_open();
    // The heading spans two columns to match the two cells of the rows below; a third cell would
    // need a 3 here.
    kiv_info_colspan_header(2, heading);
    kiv_info_header_row({column, "Authors"});
    for (const char* contribution : contributions) kiv_info_row({contribution, developers});
    kiv_info_table_close();
}

}  // namespace

// A bit that is set asks for its section: 33, which is 32 + 1, gives a full page with just the
// group table, and all_sections, being -1, has every bit set.
void kiv_print_credits(Long sections) {
    const auto wants = [&](CreditsSection section) { return (sections & section) != 0; };

    // Without this bit the output is a fragment that can go inside a page already begun. The
    // closing tags at the end test the same bit, so the two must stay in step.
    if (wants(credits_full_page)) kiv_output_write("<html><head><title>Kiv Credits</title></head><body>\n");
    // The style and the title depend on no bit, so even a set of 0 prints them.
    kiv_info_print_style();
    kiv_output_write("<h1 align=\"center\">Kiv 4 Credits</h1>\n");
    if (wants(credits_group)) print_team("Kiv Group", {developers});
    if (wants(credits_general)) {
        print_team("Language Design & Concept", {developers});
        print_authors("Kiv 4 Authors", "Contribution", core_contributions);
    }
    if (wants(credits_sapi)) print_authors("SAPI Modules", "Contribution", server_contributions);
    if (wants(credits_modules)) print_authors("Module Authors", "Module", module_contributions);
    if (wants(credits_docs))
        print_team("Kiv Documentation Team", {"The Kiv writers", "Edited by: the Kiv developers"});
    if (wants(credits_qa)) print_team("Kiv Quality Assurance Team", {"The Kiv testers"});
    // A script gets this table through CREDITS_ALL, or by passing a number that has bit 128 set.
    if (wants(credits_web_site)) print_team("Kiv Web Site Team", {developers});
    if (wants(credits_full_page)) kiv_output_write("</body></html>\n");
}

}  // namespace kiv
