#include "server/cgi_variables.h"

#include <algorithm>
#include <array>

#include "engine/core/ascii.h"
#include "server/body_length.h"

namespace kiv {
namespace {

// Apache's own filters between a handler and the client that read no CGI variable (the header filter reads
// only switches that SetEnv and BrowserMatch set, such as "nokeepalive"), and this module's.
constexpr std::array protocol_filter_names{"CONTENT_LENGTH",   "HTTP_HEADER", "HTTP_OUTERROR",
                                           "LOG_INPUT_OUTPUT", "CORE",        body_length_filter_name};

constinit std::array<const ap_filter_rec_t*, protocol_filter_names.size()> protocol_filters{};

// mod_ident asks the client's host who the user is, if IdentityCheck says so.
constinit bool identity_lookups_possible = true;

bool looks_up_host_name(const request_rec& request) {
    const auto* const core =
        static_cast<const core_dir_config*>(ap_get_core_module_config(request.per_dir_config));
    return core->hostname_lookups != HOSTNAME_LOOKUP_OFF && core->hostname_lookups != HOSTNAME_LOOKUP_UNSET;
}

bool adding_later_shows(const request_rec& request) {
    const bool has_body = request.remaining != 0 || request.read_chunked != 0;
    const bool has_path_info = request.path_info != nullptr && *request.path_info != '\0';
    return request.main != nullptr || request.method_number == M_POST || has_body || has_path_info ||
           identity_lookups_possible || looks_up_host_name(request);
}

}  // namespace

void CgiVariables::owe(request_rec& request) {
    if (adding_later_shows(request)) return kiv_apache_add_cgi_variables_now(request);
    owed_ = true;
}

void CgiVariables::add_owed(request_rec& request) {
    owed_ = false;
    kiv_apache_add_cgi_variables_now(request);
}

void kiv_apache_add_cgi_variables_now(request_rec& request) {
    ap_add_common_vars(&request);
    ap_add_cgi_vars(&request);
}

void kiv_apache_find_protocol_filters() {
    std::ranges::transform(protocol_filter_names, protocol_filters.begin(), ap_get_output_filter_handle);
    identity_lookups_possible = ap_find_linked_module("mod_ident.c") != nullptr;
}

bool kiv_apache_only_protocol_filters(const ap_filter_t* filters) {
    for (const ap_filter_t* filter = filters; filter != nullptr; filter = filter->next) {
        if (std::ranges::find(protocol_filters, filter->frec) == protocol_filters.end()) return false;
    }
    return true;
}

// Apache names each header's variable after the header, case aside, and passes over headers without a value.
const char* kiv_apache_cookie_variable(request_rec& request, CgiVariables& variables) {
    if (variables.owed() && apr_table_get(request.subprocess_env, "HTTP_COOKIE") == nullptr) {
        const char* cookie = nullptr;
        int count = 0;
        for (const apr_table_entry_t& header :
             elements_of<const apr_table_entry_t>(apr_table_elts(request.headers_in))) {
            if (header.key == nullptr || header.val == nullptr || !ascii::equal_nocase(header.key, "Cookie"))
                continue;
            cookie = header.val;
            ++count;
        }
        if (count <= 1) return cookie;
    }
    variables.add(request);
    return apr_table_get(request.subprocess_env, "HTTP_COOKIE");
}

}  // namespace kiv
