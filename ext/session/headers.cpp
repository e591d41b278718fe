/*
 * Builds the header lines that carry a session's cookie to the client and tell caches how to treat
 * the page. The cookie line is put together piece by piece from the settings, while the cache
 * headers come from a table that pairs each limiter name with a function. Those functions share
 * small helpers, so that one limiter can be another one plus a single header.
 */
#include "ext/session/headers.h"

#include "engine/core/ascii.h"
#include "engine/core/errors.h"
#include "ext/session/settings.h"
#include "ext/standard/time/calendar.h"
#include "main/output/output.h"
#include "main/server_api/request_state.h"
#include "main/server_api/response_headers.h"
#include "platform/clock.h"

namespace kiv {
namespace {

// Unlike in other HTTP dates, the day has no leading zero.
String kiv_session_gmt_date(std::time_t time) {
    return kiv_gmt_date("D, j M Y H:i:s", time);
}

void add_date_header(std::string_view name, std::time_t time) {
    kiv_response_header_add(String::concat({name, ": ", kiv_session_gmt_date(time)}));
}

// Adds nothing when no file status is available for the script.
void add_last_modified() {
    if (const std::optional<struct stat> script = kiv_script_stat())
        add_date_header("Last-Modified", script->st_mtime);
}

void add_past_expiry() {
    kiv_response_header_add("Expires: Thu, 19 Nov 1981 08:52:00 GMT");
}

// `Expires` and `max-age` state the same moment in two ways: 10800 seconds let a copy be used for
// three hours from now.
void limit_to_public(Long seconds) {
    add_date_header("Expires", time_of_day().seconds + seconds);
    kiv_response_header_add(String::format("Cache-Control: public, max-age=%d", seconds));
    add_last_modified();
}

void limit_to_private_no_expire(Long seconds) {
    kiv_response_header_add(
        String::format("Cache-Control: private, max-age=%d, pre-check=%d", seconds, seconds));
    add_last_modified();
}

// Caches that know `max-age` prefer it to `Expires`, so the past date affects only older ones that
// look at `Expires` alone.
void limit_to_private(Long seconds) {
    add_past_expiry();
    limit_to_private_no_expire(seconds);
}

// The parameter is not used, but the signature has to match `add_headers`.
void forbid_caching(Long /*seconds*/) {
    add_past_expiry();
    kiv_response_header_add("Cache-Control: no-store, no-cache, must-revalidate, post-check=0, pre-check=0");
    kiv_response_header_add("Pragma: no-cache");
}

struct CacheLimiter {
    std::string_view name;
    void (*add_headers)(Long seconds);
};

constexpr CacheLimiter cache_limiters[] = {
    {"public", limit_to_public},
    {"private", limit_to_private},
    {"private_no_expire", limit_to_private_no_expire},
    {"nocache", forbid_caching},
};

// `before_place` must bring its own leading space: " by" gives "headers already sent by (output
// started at FILE:12)". When no file is known it is dropped with the rest, and the message ends at
// "sent".
void warn_too_late(const char* what, const char* before_place) {
    const char* file = kiv_output_started_file();
    const String place = file != nullptr ? String::format("%s (output started at %s:%d)", before_place, file,
                                                          kiv_output_started_line())
                                         : String();
    vorn_report_error(Level::warning, "Cannot send session %s - headers already sent%s", what, place.c_str());
}

}  // namespace

void kiv_session_send_cookie(std::string_view id) {
    if (kiv_response_headers().sent) return warn_too_late("cookie", " by");
    const SessionSettings& settings = *session_settings;
    String line = String::concat({"Set-Cookie: ", settings.session_name, "=", id});
    // A lifetime of 0 adds no `expires`, and the browser then keeps the cookie only until it
    // closes.
    if (settings.cookie_lifetime > 0) {
        line.append("; expires=").append(kiv_cookie_date(time_of_day().seconds + settings.cookie_lifetime));
    }
    if (!settings.cookie_path.empty()) line.append("; path=").append(settings.cookie_path);
    if (!settings.cookie_domain.empty()) line.append("; domain=").append(settings.cookie_domain);
    if (settings.cookie_secure) line += "; secure";

    // The script's own cookies stay.
    kiv_response_header_add(line, false);
}

void kiv_session_cache_limiter() {
    constexpr std::int64_t seconds_in_a_minute = 60;
    if (kiv_response_headers().sent) return warn_too_late("cache limiter", "");
    const SessionSettings& settings = *session_settings;
    for (const CacheLimiter& limiter : cache_limiters) {
        if (!ascii::equal_nocase(limiter.name, settings.cache_limiter)) continue;
        // The setting counts minutes: 180 becomes 10800 seconds. The 64-bit constant widens the
        // product before it is clamped to the range of Long.
        return limiter.add_headers(clamp_to_long(settings.cache_expire * seconds_in_a_minute));
    }
}

}  // namespace kiv
