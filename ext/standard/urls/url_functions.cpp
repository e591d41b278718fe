// The script functions for URLs.
#include "engine/module/parse_args.h"
#include "ext/standard/urls/functions.h"
#include "ext/standard/urls/url_parts.h"
#include "main/url_coding.h"

namespace kiv {
namespace {

void recode(Call& call, String (*coder)(std::string_view)) {
    String text;
    if (vorn_parse_args(call, "s", text) == Status::ok) call.returns(coder(text));
}

Array present_parts(const UrlParts& url) {
    Array parts;
    if (url.scheme) parts.set("scheme", *url.scheme);
    if (url.host) parts.set("host", *url.host);
    if (url.port != 0) parts.set("port", url.port);
    if (url.user) parts.set("user", *url.user);
    if (url.pass) parts.set("pass", *url.pass);
    parts.set("path", url.path);
    if (url.query) parts.set("query", *url.query);
    if (url.fragment) parts.set("fragment", *url.fragment);
    return parts;
}

}  // namespace

void fn_parse_url(Call& call) {
    String text;
    if (vorn_parse_args(call, "s", text) != Status::ok) return;
    const std::optional<UrlParts> url = kiv_url_parse(text);
    if (!url) return call.fail("unable to parse url (%s)", text.c_str());
    call.returns(present_parts(*url));
}

void fn_urlencode(Call& call) {
    recode(call, kiv_url_encode);
}

void fn_urldecode(Call& call) {
    recode(call, kiv_url_decode);
}

void fn_rawurlencode(Call& call) {
    recode(call, kiv_raw_url_encode);
}

void fn_rawurldecode(Call& call) {
    recode(call, kiv_raw_url_decode);
}

}  // namespace kiv
