// Opening an http URL: one HTTP/1.0 GET, and another for each redirect.
#include <cerrno>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/module/running_script.h"
#include "engine/value/number_text.h"
#include "ext/standard/encodings/base64.h"
#include "ext/standard/net/socket_stream.h"
#include "ext/standard/net/url_openers.h"
#include "ext/standard/urls/url_parts.h"
#include "main/config/config_table.h"
#include "main/files/host_connection.h"
#include "main/url_coding.h"
#include "main/version.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr std::uint16_t default_port = 80;
constexpr int most_redirects = 20;
constexpr std::string_view scheme_prefix = "http://";

std::optional<UrlParts> parse_http_url(std::string_view url) {
    std::optional<UrlParts> parts = kiv_url_parse(url);
    // A redirect can bring a NUL, at which the parser has stopped.
    if (!parts || holds_nul(url)) return std::nullopt;
    if (!stays_on_one_line(
            String::concat({parts->host.value_or(""), parts->path, parts->query.value_or("")}))) {
        return std::nullopt;
    }
    if (parts->port == 0) parts->port = default_port;
    return parts;
}

String host_and_port(const UrlParts& url) {
    return url.port == default_port ? *url.host : String::concat({*url.host, ":", long_to_text(url.port)});
}

String request_for(const UrlParts& url) {
    String request = String::concat({"GET ", url.path.empty() ? "/" : url.path.view()});
    if (url.query) request.append("?").append(*url.query);
    request += " HTTP/1.0\r\n";
    if (url.user && url.pass) {
        const String credentials =
            String::concat({kiv_url_decode(*url.user), ":", kiv_url_decode(*url.pass)});
        request.append("Authorization: Basic ").append(kiv_base64_encode(credentials)).append("\r\n");
    }
    if (const auto from = kiv_config_lookup_string("from"))
        request.append("From: ").append(*from).append("\r\n");
    return String::concat(
        {request, "Host: ", host_and_port(url), "\r\nUser-Agent: Kiv/", kiv_version, "\r\n\r\n"});
}

// With its line end, and so empty only at the end of the stream.
String read_whole_line(SocketStream& peer) {
    constexpr size_t piece_size = 8192;
    String line;
    while (!line.view().ends_with('\n') && !peer.at_end()) {
        line += peer.read_line(piece_size).value_or("");
        vorn_poll_interrupt();
    }
    return line;
}

std::string_view without_line_end(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

struct ResponseHead {
    String status;  // the code with the byte on either side, such as " 200 "
    String redirect_target;

    bool is_success() const { return status == " 200 "; }

    int error() const {
        if (status == " 401 " || status == " 403 ") return EACCES;
        return status == " 404 " || status == " 410 " ? ENOENT : EIO;
    }
};

ResponseHead read_head(SocketStream& peer, Array& lines) {
    constexpr size_t status_offset = 8;
    constexpr size_t status_length = 5;
    constexpr std::string_view location = "Location: ";

    const String status_line = read_whole_line(peer);
    if (status_line.empty()) return {};
    lines.append(without_line_end(status_line));
    ResponseHead head{.status = status_line.substr(status_offset, status_length)};
    while (true) {
        String line = read_whole_line(peer);
        line.truncate(line.view().find_first_of("\r\n"));
        if (line.empty()) return head;
        if (ascii::starts_with_nocase(line, location)) head.redirect_target = line.substr(location.size());
        lines.append(std::move(line));
    }
}

bool names_another_scheme(std::string_view target) {
    const auto fits_scheme = [](char c) { return ascii::is_alnum(c) || c == '+' || c == '-' || c == '.'; };
    const size_t length = std::ranges::find_if_not(target, fits_scheme) - target.begin();
    return target.substr(length).starts_with(':') && ascii::is_alpha(target.front()) &&
           !ascii::starts_with_nocase(target, "http:");
}

// None when there is nothing to follow. The credentials of `current` are not passed on.
std::optional<String> redirected_url(const UrlParts& current, const String& target) {
    if (target.empty() || names_another_scheme(target)) return std::nullopt;
    if (target.size() > scheme_prefix.size() && ascii::starts_with_nocase(target, scheme_prefix))
        return target;
    String url = String::concat({scheme_prefix, host_and_port(current)});
    if (target[0] != '/') url.append(current.path.substr(0, current.path.view().rfind('/'))).append("/");
    return url.append(target);
}

// `lines` gets the heads of all responses, with an empty line between two; it stays none if no host was
// reached.
OpenedStream fetch(String url, std::optional<Array>& lines) {
    for (int redirects = 0;; ++redirects) {
        const std::optional<UrlParts> parts = parse_http_url(url);
        if (!parts) return refuse_invalid_url(url);
        if (!parts->host) return OpenedStream::failure(EINVAL);
        Descriptor socket = kiv_hostconnect(*parts->host, parts->port, SOCK_STREAM, 0);
        if (!socket) return OpenedStream::failure(errno);

        // A server that stops listening half-way may still have said why.
        send_all(socket.get(), request_for(*parts), std::nullopt);
        auto peer = std::make_shared<SocketStream>(std::move(socket));
        if (lines) {
            lines->append("");
        } else {
            lines.emplace();
        }
        const ResponseHead head = read_head(*peer, *lines);
        if (head.is_success()) return {std::move(peer)};

        std::optional<String> next = redirected_url(*parts, head.redirect_target);
        if (!next || redirects == most_redirects) return OpenedStream::failure(head.error());
        url = std::move(*next);
    }
}

void publish_header_lines(Array&& lines) {
    const String name = "http_response_header";
    Array& variables = vorn_active_symbol_table();
    const ValueRef* existing = variables.find(name);
    if (existing != nullptr && (*existing)->is_ref()) {
        **existing = std::move(lines);
    } else {
        variables.set(name, std::move(lines));
    }
}

}  // namespace

OpenedStream kiv_http_url_open(std::string_view url, std::string_view /*mode*/, OpenOptions /*options*/) {
    std::optional<Array> lines;
    OpenedStream opened = fetch(url, lines);
    if (lines) publish_header_lines(std::move(*lines));
    return opened;
}

}  // namespace kiv
