#include "ext/standard/urls/url_parts.h"

#include "engine/value/number_text.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr size_t npos = std::string_view::npos;

// Takes the text up to the first of `stops` off the front of `rest`.
std::string_view take_until(std::string_view& rest, std::string_view stops) {
    const std::string_view taken = rest.substr(0, rest.find_first_of(stops));
    rest.remove_prefix(taken.size());
    return taken;
}

bool skip(std::string_view& rest, std::string_view mark) {
    if (!rest.starts_with(mark)) return false;
    rest.remove_prefix(mark.size());
    return true;
}

// One way to read an authority: [user[:pass]@]host[:port]. An empty piece is an absent one.
struct AuthorityReading {
    std::string_view rest;
    std::string_view user;
    std::string_view pass;
    std::string_view host;
    std::string_view port;

    std::string_view take_name() { return take_until(rest, ":@"); }

    // A colon is taken only together with a name.
    std::string_view take_suffix() {
        const bool is_there = rest.size() > 1 && rest[1] != ':' && rest[1] != '@' && skip(rest, ":");
        return is_there ? take_name() : std::string_view();
    }

    bool take_credentials() {
        user = take_name();
        pass = take_suffix();
        return !user.empty() && skip(rest, "@");
    }

    bool take_host(bool in_brackets) {
        if (in_brackets && !skip(rest, "[")) return false;
        host = in_brackets ? take_until(rest, "]") : take_name();
        if (in_brackets && !skip(rest, "]")) return false;
        port = take_suffix();
        return !host.empty();
    }
};

// The reading that gets furthest wins; among equals, the one with credentials, then the one with brackets.
std::optional<AuthorityReading> read_authority(std::string_view authority) {
    std::optional<AuthorityReading> best;
    for (const bool with_credentials : {true, false}) {
        for (const bool in_brackets : {true, false}) {
            AuthorityReading reading{authority};
            if ((with_credentials && !reading.take_credentials()) || !reading.take_host(in_brackets))
                continue;
            if (!best || reading.rest.size() < best->rest.size()) best = reading;
        }
    }
    // A browser would take what follows the last "@" for the host, and so go somewhere else.
    return best && best->rest.find('@') == npos ? best : std::nullopt;
}

bool parse_authority(std::string_view authority, UrlParts& parts) {
    if (authority.empty()) return true;
    const std::optional<AuthorityReading> reading = read_authority(authority);
    if (!reading) return false;
    if (!reading->user.empty()) parts.user = reading->user;
    if (!reading->pass.empty()) parts.pass = reading->pass;
    parts.host = reading->host;
    parts.port = static_cast<std::uint16_t>(read_long(reading->port).value);
    return true;
}

}  // namespace

std::optional<UrlParts> kiv_url_parse(std::string_view url) {
    std::string_view rest = up_to_nul(url);
    UrlParts parts;
    if (const size_t colon = rest.find_first_of(":/?#"); colon != npos && colon != 0 && rest[colon] == ':') {
        parts.scheme = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }
    if (skip(rest, "//")) {
        if (!parse_authority(take_until(rest, "/?#"), parts)) return std::nullopt;
    } else if (parts.scheme && *parts.scheme == "http") {
        return std::nullopt;
    }
    parts.path = take_until(rest, "?#");
    if (skip(rest, "?")) parts.query = take_until(rest, "#");
    if (skip(rest, "#")) parts.fragment = rest;
    return parts;
}

}  // namespace kiv
