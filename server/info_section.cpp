// The server's section of the information page.
#include "engine/value/string.h"
#include "main/info_tables.h"
#include "main/output/output.h"
#include "server/script_module.h"
#include "server/served_request.h"

namespace kiv {
namespace {

String loaded_module_names() {
    constexpr size_t longest_name = 63;
    String names;
    for (module** loaded = ap_loaded_modules; *loaded != nullptr; ++loaded) {
        const std::string_view name = std::string_view((*loaded)->name).substr(0, longest_name);
        names.append(names.empty() ? "" : ", ").append(name.substr(0, name.rfind('.')));
    }
    return names;
}

// The release and API rows name the module interface that scripts were written for; the version is that of
// the server that runs, as its Server header gives it. The host is the virtual host that answers and the port
// the one that the request came in at, whatever the client's Host header claims.
void write_server_table(const request_rec& request) {
    const server_rec& server = *request.server;
    int requests_per_process = 0;
    ap_mpm_query(AP_MPMQ_MAX_REQUESTS_DAEMON, &requests_per_process);
    kiv_info_table_open();
    kiv_info_row({"APACHE_INCLUDE", ""});
    kiv_info_row({"APACHE_TARGET", ""});
    kiv_info_row({"Apache Version", ap_get_server_banner()});
    kiv_info_row({"Apache Release", "10327000"});
    kiv_info_row({"Apache API Version", "19990320"});
    kiv_info_row({"Hostname:Port", String::format("%s:%u", text_or_empty(server.server_hostname),
                                                  unsigned{request.connection->local_addr->port})});
    kiv_info_row({"User/Group", String::format("%s(%d)/%d", text_or_empty(ap_unixd_config.user_name),
                                               static_cast<int>(ap_unixd_config.user_id),
                                               static_cast<int>(ap_unixd_config.group_id))});
    kiv_info_row({"Max Requests", String::format("Per Child: %d - Keep Alive: %s - Max Per Connection: %d",
                                                 requests_per_process, server.keep_alive != 0 ? "on" : "off",
                                                 server.keep_alive_max)});
    kiv_info_row(
        {"Timeouts", String::format("Connection: %ld - Keep-Alive: %ld", apr_time_sec(server.timeout),
                                    apr_time_sec(server.keep_alive_timeout))});
    kiv_info_row({"Server Root", ap_server_root});
    kiv_info_row({"Loaded Modules", loaded_module_names()});
    kiv_info_table_close();
}

// Authorization headers, and the variables that copy them, hold a password in Base64.
void write_masked_row(std::string_view name, std::string_view value) {
    const String lower_name = vorn_lowercase_bytes(name);
    kiv_info_row({name, lower_name.view().ends_with("authorization") ? masked_password : value});
}

void write_environment_table(const request_rec& request) {
    kiv_output_write("<H2 align=\"center\">Apache Environment</H2>\n");
    kiv_info_table_open();
    kiv_info_header_row({"Variable", "Value"});
    for_each_entry(request.subprocess_env, write_masked_row);
    kiv_info_table_close();
}

void write_headers_table(const request_rec& request) {
    kiv_output_write("<H2 align=\"center\">HTTP Headers Information</H2>\n");
    kiv_info_table_open();
    kiv_info_colspan_header(2, "HTTP Request Headers");
    kiv_info_row({"HTTP Request", text_or_empty(request.the_request)});
    for_each_entry(request.headers_in, [](std::string_view name, std::string_view value) {
        if (!is_withheld_header(name)) write_masked_row(name, value);
    });
    kiv_info_colspan_header(2, "HTTP Response Headers");
    for_each_entry(request.headers_out, [](std::string_view name, std::string_view value) {
        kiv_info_row({name, value});
    });
    kiv_info_table_close();
}

}  // namespace

void kiv_apache_module_info(const ModuleEntry& entry) {
    served_request->cgi_variables.add(served_request->record);
    const request_rec& request = served_request->record;
    write_server_table(request);
    kiv_info_module_directives(&entry);
    write_environment_table(request);
    write_headers_table(request);
}

}  // namespace kiv
