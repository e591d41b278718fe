// The information page. Much of it comes from the request, so whatever does is escaped.
#include <unistd.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/module/directives.h"
#include "engine/module/modules.h"
#include "engine/module/running_script.h"
#include "engine/value/printing.h"
#include "ext/standard/info/pages.h"
#include "ext/standard/strings/html.h"
#include "main/build_settings.h"
#include "main/config/config_table.h"
#include "main/info_tables.h"
#include "main/output/buffering.h"
#include "main/output/output.h"
#include "main/request/special_queries.h"
#include "main/server_api/request_state.h"
#include "main/server_api/server_module.h"
#include "main/version.h"
#include "platform/clock.h"
#include "platform/system_identity.h"

namespace kiv {
namespace {

// Writes the information page as HTML, section by section, straight to the output. kiv_print_info
// picks the sections by their bits and calls one print function for each; those build on the small
// writers at the top and on the shared table functions. Variables and environment entries pass
// through holds_password on the way, so that passwords are masked before they are written. The
// order of the calls is the order of the page, and print_title opens the body that the end of
// kiv_print_info closes.
constexpr std::string_view kiv_home_page = "http://kiv.example/";
constexpr std::string_view vorn_home_page = "http://kiv.example/vorn/";

// Opens a row for code that writes its cells by hand; that code must also write the closing tag.
constexpr std::string_view row_start = R"(<tr valign="baseline" bgcolor="#cccccc">)";

// Joins the pieces and sends them as one write. Nothing is escaped here, so a caller must escape
// whatever could hold markup.
void write(std::initializer_list<std::string_view> pieces) {
    kiv_output_write(String::concat(pieces));
}

// The text goes in as it is, which print_modules relies on to put an anchor inside the heading.
void write_heading(std::string_view html) {
    write({R"(<h2 align="center">)", html, "</h2>\n"});
}

// The address, fit for an attribute, at which this very script answers with an image or the credits.
String special_query_address(std::string_view key) {
    // The address comes from the client and ends up between quotes in an attribute, so without the
    // escaping a quote in it could end the attribute early.
    return String::concat({kiv_html_escape(request_state->info.request_uri), "?=", key});
}

// The border is written without quotes of its own, so the caller decides: 0 gives border=0, while
// a value that brings its quotes gives border="0".
void write_logo_link(std::string_view target, std::string_view key, std::string_view border,
                     std::string_view description) {
    write({R"(<a href=")", target, R"("><img src=")", special_query_address(key), R"(" border=)", border,
           R"( align="right" alt=")", description, R"("></a>)"});
}

bool is_first_of_april() {
    // tm_mon counts from 0, so April is 3, while tm_mday counts from 1.
    constexpr int april = 3;
    const std::optional<std::tm> today = kiv_local_time_parts(time_of_day().seconds);
    // When the local time cannot be worked out, the answer is false and the usual logo is shown.
    return today && today->tm_mon == april && today->tm_mday == 1;
}

void print_title(bool with_logo) {
    kiv_output_write("<head>");
    kiv_info_print_style();
    kiv_output_write("<title>kivinfo()</title></head><body>");
    kiv_info_box_open(InfoBox::heading);
    if (with_logo && is_first_of_april()) {
        write_logo_link(kiv_home_page, april_logo_key, "0", "Kiv Logo, upside down");
    } else if (with_logo) {
        write_logo_link(kiv_home_page, kiv_logo_key, "0", "Kiv Logo");
    }
    kiv_output_printf("<h1>Kiv Version %s</h1>\n", kiv_version);
    kiv_info_box_close();
}

void print_build() {
    kiv_info_table_open();
    kiv_info_row({"System", system_identity()});
    kiv_info_row({"Build Date", build_date});
    kiv_info_row({"Configure Command", configure_command});
    // A server module without a display name gets no row at all, rather than an empty one.
    if (const char* server = server_module->display_name()) kiv_info_row({"Server API", server});
    kiv_info_row({"Virtual Directory Support", "disabled"});
    // The path recorded in the configuration table wins; the built-in default is used only when
    // there is no such entry.
    kiv_info_row({"Configuration File (kiv.ini) Path",
                  kiv_config_lookup_string("cfg_file_path").value_or(default_config_file_path)});
    kiv_info_row({"Debug Build", "no"});
    kiv_info_row({"Thread Safety", "disabled"});
    kiv_info_table_close();
}

void print_engine(bool with_logo) {
    kiv_info_box_open(InfoBox::plain);
    if (with_logo) {
        write_logo_link(vorn_home_page, vorn_logo_key, R"("0")", "Vorn logo");
        kiv_output_write("\n");
    }
    kiv_output_write("This program makes use of the Vorn Scripting Language Engine:<br />");
    kiv_output_write_html(vorn_get_version_info());
    kiv_info_box_close();
}

void print_credits_link() {
    kiv_info_hr();
    write({R"(<h1 align="center"><a href=")", special_query_address(credits_page_key),
           "\">Kiv 4 Credits</a></h1>\n"});
}

void print_configuration() {
    kiv_info_hr();
    kiv_output_write("<h1 align=\"center\">Configuration</h1>\n");
    write_heading("Kiv Core\n");
    kiv_info_module_directives(nullptr);
}

// Goes through the modules twice. Those with an info callback get a section of their own, and the
// rest are listed by name in one table at the end; the two null tests are opposites, so each
// module appears in exactly one place.
void print_modules() {
    for (const ModuleEntry* module : vorn_modules()) {
        if (module->info == nullptr) continue;
        // The anchor lets a link jump to a module: one named xml would be reached as module_xml.
        write_heading(String::format(R"(<a name="module_%s">%s</a>)", module->name, module->name));
        module->info(*module);
    }
    write_heading("Additional Modules");
    kiv_info_table_open();
    for (const ModuleEntry* module : vorn_modules()) {
        if (module->info == nullptr) write({row_start, "<td>", module->name, "</td></tr>\n"});
    }
    kiv_info_table_close();
}

// The copies of an Authorization header hold the password in Base64.
bool holds_password(std::string_view variable) {
    // The ending is compared, not the whole name, because a server can put prefixes before it:
    // HTTP_AUTHORIZATION and REDIRECT_HTTP_AUTHORIZATION both match.
    return variable == "KIV_AUTH_PW" || variable.ends_with("_AUTHORIZATION");
}

// Leaves the table open for the rows; the caller has to close it.
void open_variable_table(std::string_view heading) {
    write_heading(heading);
    kiv_info_table_open();
    kiv_info_header_row({"Variable", "Value"});
}

void write_variable_row(std::string_view name, std::string_view value) {
    // The mask is chosen by name alone, whatever the value is, so both tables that use this
    // function hide the same variables.
    kiv_info_row({name, holds_password(name) ? masked_password : value});
}

void print_environment() {
    // A copy, because an output handler can call putenv.
    std::vector<String> entries;
    // The list ends with a null pointer, and environ itself can be null when the environment has
    // been cleared, so both are tested.
    for (char** next = environ; next != nullptr && *next != nullptr; ++next) entries.emplace_back(*next);

    open_variable_table("Environment");
    for (const std::string_view entry : entries) {
        // Splits at the first equals sign, so A=b=c becomes the name A and the value b=c. An entry
        // without a sign gets no row.
        const size_t sign = entry.find('=');
        if (sign != std::string_view::npos) write_variable_row(entry.substr(0, sign), entry.substr(sign + 1));
    }
    kiv_info_table_close();
}

void write_element(const ValueRef element) {
    if (!element->is_array()) return kiv_output_write_html(element->to_string());
    // The tree printer writes to the output, so its text is captured first. Only then can it be
    // escaped as a whole; written directly, markup inside an element would become part of the
    // page.
    const String dump = kiv_output_capture([&] { vorn_print_value_tree(*element); });
    write({"<pre>", kiv_html_escape(dump, html_special_chars, quotes_keep_double), "</pre>"});
}

// Writes rows only, so a table must be open already. A global that is missing or is not an array
// adds nothing.
void kiv_info_print_global_array(std::string_view name) {
    const ValueRef* variable = vorn_global_symbol_table().find(name);
    if (variable == nullptr || !(*variable)->is_array()) return;
    // Walks a copy, so the loop does not depend on the global's own table while elements are
    // turned into text and written.
    for (const Array elements = (*variable)->table().copy(); const auto& entry : elements) {
        const String key = entry.key().to_string();
        write({row_start, R"(<td bgcolor="#ccccff"><b>)", name, "[\""});
        kiv_output_write_html(key);
        kiv_output_write("\"]</b></td><td>");
        // The mask replaces the value before write_element sees it, so even an array under such a
        // key is never dumped.
        write_element(holds_password(key) ? ValueRef(masked_password) : entry.value);
        kiv_output_write("&nbsp;</td></tr>\n");
    }
}

void print_variables() {
    open_variable_table("Kiv Variables");
    for (const char* name : {"KIV_SELF", "KIV_AUTH_TYPE", "KIV_AUTH_USER", "KIV_AUTH_PW"}) {
        // A global that is not set is left out. The password is in this list too, and
        // write_variable_row masks it.
        if (const ValueRef* variable = vorn_global_symbol_table().find(name))
            write_variable_row(name, ValueRef(*variable)->to_string());
    }
    for (const char* name : {"_FORM", "_GET", "_POST", "_FILES", "_COOKIE", "_SERVER", "_ENV"})
        kiv_info_print_global_array(name);
    kiv_info_table_close();
}

void print_license() {
    write_heading("Kiv License");
    kiv_info_box_open(InfoBox::plain);
    kiv_output_write(
        "<p>\nYou may use, change and pass on this program under the terms of the license that came with "
        "your copy.</p>\n"
        "<p>The program is provided as it is. As far as the law allows, its authors give no warranty of any "
        "kind, and do not promise that it is fit for any purpose.</p>\n"
        "<p>If your copy came without a license, or if you have a question about it, please contact whoever "
        "supplied the program.</p>\n");
    kiv_info_box_close();
}

}  // namespace

// Writes a complete style element, and kiv_print_credits calls it too, so a change here alters
// both pages. The comment marks around the rules keep very old browsers from showing them as text.
void kiv_info_print_style() {
    kiv_output_write(R"(<style type="text/css"><!--
a { text-decoration: none; }
a:hover { text-decoration: underline; }
h1 { font-family: arial, helvetica, sans-serif; font-size: 18pt; font-weight: bold;}
h2 { font-family: arial, helvetica, sans-serif; font-size: 14pt; font-weight: bold;}
body, td { font-family: arial, helvetica, sans-serif; font-size: 10pt; }
th { font-family: arial, helvetica, sans-serif; font-size: 11pt; font-weight: bold; }
//--></style>
)");
}

// The bits add up: 65, which is 64 + 1, gives the general section and the license.
void kiv_print_info(Long sections) {
    const auto wants = [&](InfoSection section) { return (sections & section) != 0; };
    // The logos and the credits are special queries, which are answered only while this is on.
    const bool exposed = vorn_ini_get_long("expose_kiv") != 0;

    kiv_output_write("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n");
    if (wants(info_general)) {
        print_title(exposed);
        print_build();
        print_engine(exposed);
    }
    if (wants(info_credits) && exposed) print_credits_link();
    // Comes before the configuration and module sections, so the directives are already in order
    // when those are written.
    vorn_ini_sort_entries();
    if (wants(info_configuration)) print_configuration();
    if (wants(info_modules)) print_modules();
    if (wants(info_environment)) print_environment();
    if (wants(info_variables)) print_variables();
    if (wants(info_license)) print_license();
    kiv_output_write("</body></html>");
}

}  // namespace kiv
