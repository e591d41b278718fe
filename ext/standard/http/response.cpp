// A script's say in the response: headers, cookies and flushing.
#include "engine/module/parse_args.h"
#include "ext/standard/http/functions.h"
#include "ext/standard/time/calendar.h"
#include "main/output/output.h"
#include "main/server_api/response_headers.h"
#include "main/url_coding.h"
#include "platform/clock.h"

namespace kiv {
namespace {

struct Cookie {
    String name;
    std::optional<String> value;  // the empty text deletes the cookie
    Long expires = 0;
    String path;
    String domain;
    bool secure = false;
};

String set_cookie_line(const Cookie& cookie) {
    constexpr Long more_than_a_year = 365 * 24 * seconds_in_an_hour + 1;
    const bool deletes = cookie.value && cookie.value->empty();
    const std::time_t expires = deletes ? time_of_day().seconds - more_than_a_year : cookie.expires;
    String line = String::concat({"Set-Cookie: ", cookie.name, "="});
    line += deletes ? String("deleted") : kiv_url_encode(cookie.value.value_or(""));
    if (expires != 0) line.append("; expires=").append(kiv_cookie_date(expires));
    if (!cookie.path.empty()) line.append("; path=").append(cookie.path);
    if (!cookie.domain.empty()) line.append("; domain=").append(cookie.domain);
    if (cookie.secure) line += "; secure";
    return line;
}

}  // namespace

void fn_header(Call& call) {
    String line;
    bool replace = true;
    if (vorn_parse_args(call, "s|b", line, replace) == Status::ok) kiv_response_header_add(line, replace);
}

void fn_setcookie(Call& call) {
    Cookie cookie;
    auto& [name, value, expires, path, domain, secure] = cookie;
    if (vorn_parse_args(call, "s|slssb", name, value, expires, path, domain, secure) != Status::ok) return;
    call.returns(kiv_response_header_add(set_cookie_line(cookie), false) == Status::ok);
}

void fn_headers_sent(Call& call) {
    if (call.count() == 0) return call.returns(kiv_response_headers().sent);
    vorn_report_error(Level::warning, "%s() expects no parameters, %zu given", call.name(), call.count());
}

void fn_flush(Call& /*call*/) {
    kiv_server_flush();
}

}  // namespace kiv
