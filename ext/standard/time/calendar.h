// The Gregorian calendar, and its English names.
#pragma once

#include <array>
#include <ctime>
#include <optional>

#include "engine/value/string.h"

namespace kiv {

inline constexpr int first_tm_year = 1900;
inline constexpr int seconds_in_an_hour = 3600;

inline constexpr std::array<std::string_view, 12> month_names{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

inline constexpr std::array<std::string_view, 7> day_names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

constexpr std::string_view short_name(std::string_view name) {
    return name.substr(0, 3);
}

constexpr bool is_leap_year(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month counts from 1.
constexpr int days_in_month(int year, int month) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Scripts see a time that does not fit 32 bits as -1, like any other failure.
constexpr Long script_time(std::optional<std::time_t> time) {
    return time && fits_long(*time) ? static_cast<Long>(*time) : -1;
}

// A time in UTC, written by a format of date() and followed by " GMT", as the dates of HTTP headers are.
String kiv_gmt_date(std::string_view format, std::time_t time);

// The expiry date of a cookie. The year has two digits unless y2k_compliance is on.
String kiv_cookie_date(std::time_t time);

}  // namespace kiv
