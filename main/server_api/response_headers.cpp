#include "main/server_api/response_headers.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/core/ascii.h"
#include "engine/core/errors.h"
#include "engine/value/number_text.h"
#include "main/core_settings.h"
#include "main/files/script_owner.h"
#include "main/output/output.h"
#include "main/server_api/realm.h"
#include "main/server_api/request_state.h"
#include "main/server_api/server_module.h"

namespace kiv {
namespace {

constexpr Long first_informational_status = 100;
constexpr Long status_ok = 200;
constexpr Long first_redirect_status = 300;
constexpr Long status_found = 302;
constexpr Long last_redirect_status = 307;
constexpr Long status_unauthorized = 401;

constexpr size_t npos = std::string_view::npos;

// Servers keep a body's length in a signed 64-bit offset.
constexpr std::uint64_t largest_content_length = std::numeric_limits<std::int64_t>::max();

RequestLocal<ResponseHeaders> response;

bool is_control(char c) {
    return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7f';
}

bool is_token(std::string_view name) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    return !name.empty() &&
           std::ranges::all_of(name, [&](char c) { return ascii::is_alnum(c) || marks.find(c) != npos; });
}

bool is_named(const ResponseHeader& header, std::string_view name) {
    return ascii::equal_nocase(header.name(), name) && header.has_colon();
}

Long kiv_status_line_code(std::string_view line) {
    const size_t blank = line.find(' ');
    return blank == npos ? status_ok : read_long(line.substr(blank)).value;
}

// Unlike the default type, a script's gets no blank before its charset.
void kiv_content_type_add_charset(ResponseHeader& header) {
    const std::string& charset = core_settings->default_charset;
    const std::string_view type = header.value();
    if (charset.empty() || !type.starts_with("text/") || type.find("charset=") != npos) return;
    header.line = String::concat({"Content-type: ", type, ";charset=", charset});
}

void tag_realm(ResponseHeader& header) {
    header.line =
        String::concat({"WWW-Authenticate: ", kiv_tag_realm(header.value(), kiv_script_owner_uid())});
}

Status refuse_late_header() {
    if (const char* file = kiv_output_started_file()) {
        vorn_report_error(Level::warning,
                          "Cannot add header information - headers already sent by (output started at %s:%d)",
                          file, kiv_output_started_line());
    } else {
        vorn_report_error(Level::warning, "Cannot add header information - headers already sent");
    }
    return Status::failed;
}

Status refuse_malformed_header() {
    vorn_report_error(Level::warning, "Cannot add header information - malformed header line");
    return Status::failed;
}

// An informational status announces another response to come, so whatever followed it would be read as that.
Status refuse_informational_status(Long code) {
    vorn_report_error(Level::warning, "Cannot add header information - status %d is informational", code);
    return Status::failed;
}

// Digits only: a sign, a second number or a blank inside would leave the client to guess where the body ends.
Status set_content_length(std::string_view value) {
    std::uint64_t length = 0;
    const char* const end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, length);
    if (error != std::errc() || stop != end || length > largest_content_length)
        return refuse_malformed_header();
    // The script measured the body before the runtime changed it.
    if (!response->body_recoded) response->content_length = length;
    return Status::ok;
}

void keep(ResponseHeader header) {
    std::vector<ResponseHeader>& headers = response->headers;
    if (header.replace && header.has_colon()) {
        const auto earlier = std::ranges::find_if(
            headers, [&](const ResponseHeader& other) { return is_named(other, header.name()); });
        if (earlier != headers.end()) headers.erase(earlier);
    }
    headers.push_back(std::move(header));
}

// Applies what the header means for the response as a whole, and stores it.
Status add_field(ResponseHeader header) {
    if (header.has_colon() && !is_token(header.name())) return refuse_malformed_header();
    // The body is framed by the server alone. Were these two passed on as lines, the body could end elsewhere
    // than the client is told, and a kept-alive connection would read what the script put after it as the
    // next response. The server chunks a body of unknown length itself.
    if (is_named(header, "Content-Length")) return set_content_length(header.value());
    if (is_named(header, "Transfer-Encoding")) return Status::ok;
    Long& code = response->response_code;
    if (is_named(header, "Content-Type")) {
        kiv_content_type_add_charset(header);
        if (std::ranges::any_of(header.line, is_control)) return refuse_malformed_header();
        response->send_default_content_type = false;
    } else if (is_named(header, "Location")) {
        if (code < first_redirect_status || code > last_redirect_status) code = status_found;
    } else if (is_named(header, "WWW-Authenticate")) {
        code = status_unauthorized;
        if (core_settings->safe_mode) tag_realm(header);
    }
    if (!server_module->take_header(header)) keep(std::move(header));
    return Status::ok;
}

}  // namespace

std::string_view ResponseHeader::value() const {
    const size_t start = line.view().find_first_not_of(' ', name().size() + 1);
    return line.view().substr(std::min(start, line.size()));
}

ResponseHeaders& kiv_response_headers() {
    return *response;
}

Status kiv_response_header_add(std::string_view line, bool replace) {
    if (response->sent) return refuse_late_header();
    while (!line.empty() && ascii::is_space(line.back())) line.remove_suffix(1);
    if (std::ranges::any_of(line, is_control)) return refuse_malformed_header();
    if (!ascii::starts_with_nocase(line, "HTTP/")) return add_field({line, replace});
    const Long code = kiv_status_line_code(line);
    if (code >= first_informational_status && code < status_ok) return refuse_informational_status(code);
    response->response_code = code;
    return Status::ok;
}

Status kiv_response_field_add(const char* name, const char* value) {
    if (response->sent) return refuse_late_header();
    if (server_module->take_lasting_field(name, value)) return Status::ok;
    ResponseHeader header{String::concat({name, ": ", value})};
    if (!server_module->take_header(header)) keep(std::move(header));
    return Status::ok;
}

void kiv_response_body_recoded(std::optional<std::uint64_t> length) {
    response->body_recoded = true;
    response->content_length = length;
}

Status kiv_response_headers_send() {
    if (!response->sent) response->sent = server_module->send_headers(*response) == Status::ok;
    return response->sent ? Status::ok : Status::failed;
}

bool kiv_flush_headers_for_body() {
    return kiv_response_headers_send() == Status::ok && !request_state->info.header_only();
}

std::string kiv_default_content_type_text() {
    const std::string& type = core_settings->default_mimetype;
    const std::string& charset = core_settings->default_charset;
    if (charset.empty() || !ascii::starts_with_nocase(type, "text/")) return type;
    return type + "; charset=" + charset;
}

}  // namespace kiv
