// The current time, and times to and from their parts.
#include "engine/module/call.h"
#include "ext/standard/time/calendar.h"
#include "ext/standard/time/functions.h"
#include "platform/clock.h"

namespace kiv {
namespace {

Long now() {
    return static_cast<Long>(time_of_day().seconds);
}

// 0 to 69 are years from 2000, and 70 to 1000 years from 1900.
int tm_year_of(Long year) {
    return year <= 69 ? year + 100 : year > 1000 ? year - first_tm_year : year;
}

// The arguments of mktime over the local time of day. None for the date 0/0/0.
std::optional<std::tm> parts_of_arguments(Call& call) {
    std::tm parts = kiv_local_time_parts(now()).value_or(std::tm{});
    parts.tm_hour = call.integer_or(0, parts.tm_hour);
    parts.tm_min = call.integer_or(1, parts.tm_min);
    parts.tm_sec = call.integer_or(2, parts.tm_sec);
    parts.tm_mon = clamp_to_long(std::int64_t{call.integer_or(3, parts.tm_mon + 1)} - 1);
    parts.tm_mday = call.integer_or(4, parts.tm_mday);
    if (call.has(5)) parts.tm_year = tm_year_of(call.integer(5));
    parts.tm_isdst = call.integer_or(6, -1);
    if (call.has(5) && call.integer(3) == 0 && call.integer(4) == 0 && call.integer(5) == 0)
        return std::nullopt;
    return parts;
}

}  // namespace

void fn_time(Call& call) {
    call.returns(now());
}

void fn_microtime(Call& call) {
    const TimeOfDay time = time_of_day();
    call.returns(String::format("0.%06d00 %d", time.microseconds, static_cast<Long>(time.seconds)));
}

void fn_gettimeofday(Call& call) {
    const TimeOfDay time = time_of_day();
    const std::optional<std::tm> parts = kiv_local_time_parts(time.seconds);
    if (!parts) return call.returns(false);
    const int summer = parts->tm_isdst > 0 ? 1 : 0;
    Array result;
    result.set("sec", time.seconds);
    result.set("usec", time.microseconds);
    result.set("minuteswest", summer * 60 - parts->tm_gmtoff / 60);
    result.set("dsttime", summer);
    call.returns(std::move(result));
}

void fn_mktime(Call& call) {
    if (!call.expect_args(0, 7)) return;
    std::optional<std::tm> parts = parts_of_arguments(call);
    call.returns(script_time(parts ? time_of_local_parts(*parts) : std::nullopt));
}

void fn_gmmktime(Call& call) {
    if (!call.expect_args(0, 7)) return;
    std::optional<std::tm> parts = parts_of_arguments(call);
    std::optional<std::time_t> time = parts ? time_of_utc_parts(*parts) : std::nullopt;
    // A negative flag that is spelt out counts as "summer time" even where the local zone has none then.
    if (time && call.integer_or(6, 0) < 0 && time_of_local_parts(*parts) && parts->tm_isdst == 0) {
        *time += seconds_in_an_hour;
    }
    call.returns(script_time(time));
}

void fn_checkdate(Call& call) {
    constexpr Long last_year = 32767;
    if (!call.expect_args(3)) return;
    if (call[2].is_string() && vorn_is_numeric_string(call[2].as_view()).is_null())
        return call.returns(false);
    const Long month = call.integer(0);
    const Long day = call.integer(1);
    const Long year = call.integer(2);
    call.returns(year >= 1 && year <= last_year && month >= 1 && month <= 12 && day >= 1 &&
                 day <= days_in_month(year, month));
}

void fn_getdate(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const Long time = call.integer_or(0, now());
    const std::optional<std::tm> parts = kiv_local_time_parts(time);
    if (!parts) return vorn_report_error(Level::warning, "Cannot perform date calculation");
    Array result;
    result.set("seconds", parts->tm_sec);
    result.set("minutes", parts->tm_min);
    result.set("hours", parts->tm_hour);
    result.set("mday", parts->tm_mday);
    result.set("wday", parts->tm_wday);
    result.set("mon", parts->tm_mon + 1);
    result.set("year", parts->tm_year + first_tm_year);
    result.set("yday", parts->tm_yday);
    result.set("weekday", day_names[parts->tm_wday]);
    result.set("month", month_names[parts->tm_mon]);
    result.set(0, time);
    call.returns(std::move(result));
}

void fn_localtime(Call& call) {
    constexpr std::pair<const char*, int std::tm::*> fields[] = {
        {"tm_sec", &std::tm::tm_sec},   {"tm_min", &std::tm::tm_min},   {"tm_hour", &std::tm::tm_hour},
        {"tm_mday", &std::tm::tm_mday}, {"tm_mon", &std::tm::tm_mon},   {"tm_year", &std::tm::tm_year},
        {"tm_wday", &std::tm::tm_wday}, {"tm_yday", &std::tm::tm_yday}, {"tm_isdst", &std::tm::tm_isdst},
    };
    if (!call.expect_args(0, 2)) return;
    const std::optional<std::tm> parts = kiv_local_time_parts(call.integer_or(0, now()));
    const bool by_name = call.boolean_or(1, false);
    if (!parts) return call.fail("%s(): invalid local time", call.name());
    Array result;
    for (const auto& [name, field] : fields)
        result.set(by_name ? KeyView(name) : result.size(), *parts.*field);
    call.returns(std::move(result));
}

}  // namespace kiv
