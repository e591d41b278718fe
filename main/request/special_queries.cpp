#include "main/request/special_queries.h"

#include "main/core_settings.h"
#include "main/output/output.h"
#include "main/request/logos.h"
#include "main/runtime.h"
#include "main/server_api/request_state.h"
#include "main/server_api/response_headers.h"

namespace kiv {
namespace {

std::optional<Logo> logo_of_key(std::string_view key) {
    if (key == kiv_logo_key) return Logo::product;
    if (key == april_logo_key) return Logo::april;
    if (key == vorn_logo_key) return Logo::engine;
    return std::nullopt;
}

bool kiv_logo_send(std::string_view key) {
    const std::optional<Logo> logo = logo_of_key(key);
    if (!logo) return false;
    kiv_response_header_add("Content-Type: image/gif");
    kiv_output_write(kiv_logo_image(*logo));
    return true;
}

bool send_credits(std::string_view key) {
    if (key != credits_page_key || runtime_hooks->print_credits_page == nullptr) return false;
    runtime_hooks->print_credits_page();
    return true;
}

}  // namespace

bool kiv_special_query_page() {
    const std::string_view query = request_state->info.query_string;
    if (!core_settings->expose_kiv || !query.starts_with('=')) return false;
    return kiv_logo_send(query.substr(1)) || send_credits(query.substr(1));
}

}  // namespace kiv
