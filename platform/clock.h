// The time of day and the local time zone. Whoever changes TZ calls tzset: doing so for each conversion would
// cost a look at the zone's file.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string_view>

namespace kiv {

struct TimeOfDay {
    std::time_t seconds;
    int microseconds;

    bool operator==(const TimeOfDay&) const = default;
};

TimeOfDay time_of_day();

std::optional<std::tm> kiv_local_time_parts(std::time_t time);
std::optional<std::tm> kiv_utc_time_parts(std::time_t time);

// These two bring fields that are out of range back into it, and fill in the others.
std::optional<std::time_t> time_of_local_parts(std::tm& parts);
std::optional<std::time_t> time_of_utc_parts(std::tm parts);

// Of the local zone, in summer too.
const char* standard_zone_name();

// strftime. Empty when the text and a NUL do not fit the buffer.
std::string_view format_time_parts(std::span<char> buffer, const char* format, const std::tm& parts);

}  // namespace kiv
