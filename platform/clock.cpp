#include "platform/clock.h"

namespace kiv {
namespace {

// -1 is a time like any other, so a failure shows only in the weekday being left as it was.
std::optional<std::time_t> time_of_parts(std::tm& parts, std::time_t (*convert)(std::tm*)) {
    parts.tm_wday = -1;
    const std::time_t time = convert(&parts);
    return parts.tm_wday >= 0 ? std::optional(time) : std::nullopt;
}

}  // namespace

TimeOfDay time_of_day() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, static_cast<int>(now.tv_nsec / 1000)};
}

std::optional<std::tm> kiv_local_time_parts(std::time_t time) {
    std::tm parts{};
    return localtime_r(&time, &parts) != nullptr ? std::optional(parts) : std::nullopt;
}

std::optional<std::tm> kiv_utc_time_parts(std::time_t time) {
    std::tm parts{};
    return gmtime_r(&time, &parts) != nullptr ? std::optional(parts) : std::nullopt;
}

std::optional<std::time_t> time_of_local_parts(std::tm& parts) {
    return time_of_parts(parts, std::mktime);
}

std::optional<std::time_t> time_of_utc_parts(std::tm parts) {
    return time_of_parts(parts, timegm);
}

const char* standard_zone_name() {
    tzset();
    return tzname[0];
}

// A format that comes from the caller is the whole point of this function.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

std::string_view format_time_parts(std::span<char> buffer, const char* format, const std::tm& parts) {
    return {buffer.data(), std::strftime(buffer.data(), buffer.size(), format, &parts)};
}

}  // namespace kiv
