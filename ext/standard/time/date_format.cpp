// Times as text.
#include <cstdlib>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/time/calendar.h"
#include "ext/standard/time/functions.h"
#include "main/core_settings.h"
#include "platform/clock.h"

namespace kiv {
namespace {

enum class Zone { local, utc };

struct Moment {
    Long time;
    std::tm parts;
    Zone zone;

    int year() const { return parts.tm_year + first_tm_year; }
    int hour_of_twelve() const { return (parts.tm_hour + 11) % 12 + 1; }
};

std::optional<Moment> moment_argument(Call& call, Zone zone) {
    const Long time = call.integer_or(1, static_cast<Long>(time_of_day().seconds));
    const std::optional<std::tm> parts =
        zone == Zone::utc ? kiv_utc_time_parts(time) : kiv_local_time_parts(time);
    if (!parts) return std::nullopt;
    return Moment{time, *parts, zone};
}

String padded(long number, size_t width, char padding = '0') {
    const String digits = long_to_text(static_cast<Long>(number));
    return String().append(width - std::min(width, digits.size()), padding).append(digits);
}

std::string_view ordinal_suffix(int day) {
    constexpr std::array<std::string_view, 4> suffixes{"th", "st", "nd", "rd"};
    return suffixes[day / 10 == 1 || day % 10 > 3 ? 0 : day % 10];
}

// Thousandths of a day, one hour east of Greenwich.
int internet_beat(Long time) {
    const int beat = (time % (24 * seconds_in_an_hour) + seconds_in_an_hour) * 10 / 864;
    return (beat + 1000) % 1000;
}

// Weeks start on Monday, but belong to the calendar year: the first days of January can be in week 0.
int week_number(const std::tm& parts) {
    const int weekday = parts.tm_wday == 0 ? 7 : parts.tm_wday;
    const int day = parts.tm_yday + 1;
    const int first_weekday = ((weekday - day) % 7 + 7) % 7;
    return (day + first_weekday - 1) / 7 + (first_weekday < 4 ? 1 : 0);
}

String zone_offset_text(long seconds_east) {
    const long minutes = std::abs(seconds_east) / 60;
    return String::concat({seconds_east < 0 ? "-" : "+", padded(minutes / 60, 2), padded(minutes % 60, 2)});
}

String format_date(std::string_view format, const Moment& moment);

String date_field(char letter, const Moment& moment) {
    const std::tm& parts = moment.parts;
    switch (letter) {
        case 'a': return parts.tm_hour < 12 ? "am" : "pm";
        case 'A': return parts.tm_hour < 12 ? "AM" : "PM";
        case 'B': return padded(internet_beat(moment.time), 3);
        case 'd': return padded(parts.tm_mday, 2);
        case 'D': return short_name(day_names[parts.tm_wday]);
        case 'F': return month_names[parts.tm_mon];
        case 'g': return long_to_text(moment.hour_of_twelve());
        case 'G': return long_to_text(parts.tm_hour);
        case 'h': return padded(moment.hour_of_twelve(), 2);
        case 'H': return padded(parts.tm_hour, 2);
        case 'i': return padded(parts.tm_min, 2);
        case 'I': return long_to_text(parts.tm_isdst);
        case 'j': return long_to_text(parts.tm_mday);
        case 'l': return day_names[parts.tm_wday];
        case 'L': return is_leap_year(moment.year()) ? "1" : "0";
        case 'm': return padded(parts.tm_mon + 1, 2);
        case 'M': return short_name(month_names[parts.tm_mon]);
        case 'n': return long_to_text(parts.tm_mon + 1);
        case 'O': return zone_offset_text(parts.tm_gmtoff);
        case 'r':
            return String::concat({format_date("D, ", moment), padded(parts.tm_mday, 2, ' '),
                                   format_date(" M Y H:i:s O", moment)});
        case 's': return padded(parts.tm_sec, 2);
        case 'S': return ordinal_suffix(parts.tm_mday);
        case 't': return long_to_text(days_in_month(moment.year(), parts.tm_mon + 1));
        case 'T': return moment.zone == Zone::utc ? "GMT Standard Time" : standard_zone_name();
        case 'U': return long_to_text(moment.time);
        case 'w': return long_to_text(parts.tm_wday);
        case 'W': return long_to_text(week_number(parts));
        case 'y': return padded(parts.tm_year % 100, 2);
        case 'Y': return long_to_text(moment.year());
        case 'z': return long_to_text(parts.tm_yday);
        case 'Z': return long_to_text(static_cast<Long>(parts.tm_gmtoff));
        default: return String::of_byte(letter);
    }
}

String format_date(std::string_view format, const Moment& moment) {
    String text;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '\\') {
            text += format.substr(++i, 1);
        } else {
            text += date_field(format[i], moment);
        }
    }
    return text;
}

void date(Call& call, Zone zone) {
    if (!call.expect_args(1, 2)) return;
    const String format = call.string(0);
    const std::optional<Moment> moment = moment_argument(call, zone);
    if (!moment) return call.fail("unexpected error in date()");
    call.returns(format_date(format, *moment));
}

// An empty result is a failure too, and so is one of 1024 bytes or more.
void format_by_locale(Call& call, Zone zone) {
    if (!call.expect_args(1, 2)) return;
    const String format = call.string(0);
    const std::optional<Moment> moment = moment_argument(call, zone);
    std::array<char, 1024> buffer;
    const std::string_view text = moment ? format_time_parts(buffer, format.c_str(), moment->parts) : "";
    call.returns(text.empty() ? Value(false) : Value(text));
}

}  // namespace

String kiv_gmt_date(std::string_view format, std::time_t time) {
    const Moment moment{static_cast<Long>(time), kiv_utc_time_parts(time).value_or(std::tm{}), Zone::utc};
    return String::concat({format_date(format, moment), " GMT"});
}

String kiv_cookie_date(std::time_t time) {
    return kiv_gmt_date(core_settings->y2k_compliance ? "D, d-M-Y H:i:s" : "D, d-M-y H:i:s", time);
}

void fn_date(Call& call) {
    date(call, Zone::local);
}

void fn_gmdate(Call& call) {
    date(call, Zone::utc);
}

void fn_strftime(Call& call) {
    format_by_locale(call, Zone::local);
}

void fn_gmstrftime(Call& call) {
    format_by_locale(call, Zone::utc);
}

}  // namespace kiv
