// strtotime: English dates and times in free form.
//
// The grammar is ambiguous. An item always takes the next token if it can and never gives it back, so "Feb 3
// 4:05" fails (4 is the year), and in "10:00:00 +1 day" the +1 is a zone.
#include <algorithm>
#include <cstdlib>

#include "engine/module/call.h"
#include "ext/standard/time/calendar.h"
#include "ext/standard/time/date_scanner.h"
#include "ext/standard/time/functions.h"
#include "platform/clock.h"

namespace kiv {
namespace {

using Kind = DateToken::Kind;

// Wide enough for any sum that a text can ask for.
using Amount = std::int64_t;

// In the order of DateToken's units.
enum Field { year, month, day, hour, minute, second, field_count };
using Fields = std::array<Amount, field_count>;

struct ParsedDate {
    Fields absolute{};
    Fields relative{};
    std::optional<Amount> meridian;
    Amount day_ordinal = 0;
    Amount day_number = 0;
    Amount minutes_west = 0;
    size_t dates_seen = 0;
    size_t days_seen = 0;
    size_t relatives_seen = 0;
    size_t times_seen = 0;
    size_t zones_seen = 0;
};

class DateParser {
public:
    DateParser(std::string_view text, const std::tm& base) : text_(text), token_(take_date_token(text_)) {
        date_.absolute = {base.tm_year + first_tm_year,
                          base.tm_mon + 1,
                          base.tm_mday,
                          base.tm_hour,
                          base.tm_min,
                          base.tm_sec};
    }

    std::optional<ParsedDate> parse() {
        while (token_.kind != Kind::end && !failed_) parse_item();
        const size_t most_seen =
            std::max({date_.dates_seen, date_.days_seen, date_.times_seen, date_.zones_seen});
        return failed_ || most_seen > 1 ? std::nullopt : std::optional(date_);
    }

private:
    std::optional<Amount> accept(Kind kind) {
        if (token_.kind != kind) return std::nullopt;
        return std::exchange(token_, take_date_token(text_)).value;
    }

    Amount expect(Kind kind) {
        failed_ = failed_ || token_.kind != kind;
        return accept(kind).value_or(0);
    }

    void parse_item() {
        if (const auto number = accept(Kind::unsigned_number)) return parse_after_number(*number);
        if (const auto name = accept(Kind::month)) return parse_after_month(*name);
        if (const auto west = accept(Kind::zone)) return set_zone(accept(Kind::dst) ? *west - 60 : *west);
        if (const auto west = accept(Kind::day_zone)) return set_zone(*west - 60);
        if (const auto weekday = accept(Kind::day)) {
            accept(Kind::comma);
            return set_weekday(1, *weekday);
        }
        parse_relative(accept(Kind::signed_number).value_or(1));
    }

    void parse_after_number(Amount number) {
        if (token_.is_unit()) return parse_relative(number);
        if (accept(Kind::colon)) return parse_clock_time(number);
        if (accept(Kind::slash)) return parse_slashed_date(number);
        if (const auto meridian = accept(Kind::meridian)) return set_time(number, 0, 0, meridian);
        if (const auto weekday = accept(Kind::day)) return set_weekday(number, *weekday);
        if (const auto dashed = accept(Kind::signed_number))
            return set_date(number, -*dashed, -expect(Kind::signed_number));
        if (const auto name = accept(Kind::month)) {
            const auto dashed_year = accept(Kind::signed_number);
            return set_date(dashed_year ? -*dashed_year : accept(Kind::unsigned_number), *name, number);
        }
        take_lone_number(number);
    }

    void parse_after_month(Amount name) {
        const Amount day_of_month = expect(Kind::unsigned_number);
        set_date(accept(Kind::comma) ? expect(Kind::unsigned_number) : accept(Kind::unsigned_number), name,
                 day_of_month);
    }

    void parse_slashed_date(Amount first) {
        const Amount middle = expect(Kind::unsigned_number);
        if (!accept(Kind::slash)) return set_date(std::nullopt, first, middle);
        const Amount last = expect(Kind::unsigned_number);
        first >= 1000 ? set_date(first, middle, last) : set_date(last, first, middle);
    }

    void parse_clock_time(Amount hours) {
        const Amount minutes = expect(Kind::unsigned_number);
        const auto seconds =
            accept(Kind::colon) ? std::optional(expect(Kind::unsigned_number)) : std::nullopt;
        const auto east = accept(Kind::signed_number);
        if (!east) return set_time(hours, minutes, seconds.value_or(0), accept(Kind::meridian));
        // Before a zone, missing seconds are those of the base time.
        set_time(hours, minutes, seconds.value_or(date_.absolute[second]), std::nullopt);
        const bool is_whole_hours = seconds && std::abs(*east) <= 99;
        set_zone(is_whole_hours ? -*east * 60 : -(*east / 100 * 60 + *east % 100));
    }

    void parse_relative(Amount count) {
        failed_ = !token_.is_unit();
        if (failed_) return;
        const Kind unit = token_.kind;
        date_.relative[static_cast<size_t>(unit)] += count * expect(unit);
        ++date_.relatives_seen;
        // It turns round the earlier items too.
        if (accept(Kind::ago)) std::ranges::transform(date_.relative, date_.relative.begin(), std::negate());
    }

    void take_lone_number(Amount number) {
        if (date_.times_seen != 0 && date_.dates_seen != 0 && date_.relatives_seen == 0) {
            date_.absolute[year] = number;
        } else if (number > 10000) {
            set_date(number / 10000, number / 100 % 100, number % 100);
        } else if (number < 100) {
            set_time(number, 0, 0, std::nullopt);
        } else {
            set_time(number / 100, number % 100, 0, std::nullopt);
        }
    }

    void set_date(std::optional<Amount> given_year, Amount given_month, Amount given_day) {
        date_.absolute[year] = given_year.value_or(date_.absolute[year]);
        date_.absolute[month] = given_month;
        date_.absolute[day] = given_day;
        ++date_.dates_seen;
    }

    void set_time(Amount hours, Amount minutes, Amount seconds, std::optional<Amount> meridian) {
        date_.absolute[hour] = hours;
        date_.absolute[minute] = minutes;
        date_.absolute[second] = seconds;
        date_.meridian = meridian;
        ++date_.times_seen;
    }

    void set_weekday(Amount ordinal, Amount weekday) {
        date_.day_ordinal = ordinal;
        date_.day_number = weekday;
        ++date_.days_seen;
    }

    void set_zone(Amount minutes_west) {
        date_.minutes_west = minutes_west;
        ++date_.zones_seen;
    }

    std::string_view text_;
    DateToken token_;
    ParsedDate date_;
    bool failed_ = false;
};

Amount full_year(Amount written) {
    written = std::abs(written);
    return written < 69 ? written + 2000 : written < 100 ? written + 1900 : written;
}

// The fields as the C library counts them. None for an hour that no clock shows.
std::optional<Fields> summed_fields(const ParsedDate& date) {
    Fields fields = date.absolute;
    fields[year] = full_year(fields[year]) - first_tm_year;
    fields[month] -= 1;
    if (date.times_seen == 0 && (date.relatives_seen == 0 || date.dates_seen != 0 || date.days_seen != 0)) {
        fields[hour] = fields[minute] = fields[second] = 0;
    } else if (date.meridian) {
        if (fields[hour] < 1 || fields[hour] > 12) return std::nullopt;
        fields[hour] = fields[hour] % 12 + *date.meridian;
    } else if (fields[hour] < 0 || fields[hour] > 23) {
        return std::nullopt;
    }
    std::ranges::transform(fields, date.relative, fields.begin(), std::plus());
    return std::ranges::all_of(fields, fits_long) ? std::optional(fields) : std::nullopt;
}

std::optional<std::time_t> time_of(const ParsedDate& date, const std::tm& base) {
    const std::optional<Fields> fields = summed_fields(date);
    if (!fields) return std::nullopt;
    const auto field = [&](Field which) { return static_cast<int>((*fields)[which]); };
    // A step of mere hours stays in the base time's offset, so that it is as long as it says.
    const bool keeps_offset = date.dates_seen + date.days_seen + date.times_seen == 0 &&
                              date.relative[year] == 0 && date.relative[month] == 0 &&
                              date.relative[day] == 0;
    std::tm parts{field(second), field(minute), field(hour), field(day), field(month), field(year)};
    parts.tm_isdst = keeps_offset ? base.tm_isdst : -1;

    std::optional<std::time_t> time = time_of_local_parts(parts);
    if (time && date.days_seen != 0 && date.dates_seen == 0) {
        const Amount weeks = date.day_ordinal > 0 ? date.day_ordinal - 1 : date.day_ordinal;
        parts.tm_mday = clamp_to_long(parts.tm_mday + (date.day_number - parts.tm_wday + 7) % 7 + 7 * weeks);
        parts.tm_isdst = -1;  // the step may cross a change of summer time
        time = time_of_local_parts(parts);
    }
    if (time && date.zones_seen != 0) *time += parts.tm_gmtoff + date.minutes_west * 60;
    return time;
}

std::optional<std::time_t> kiv_parse_date(std::string_view text, std::time_t base_time) {
    const std::optional<std::tm> base = kiv_local_time_parts(base_time);
    const std::optional<ParsedDate> date = base ? DateParser(text, *base).parse() : std::nullopt;
    return date ? time_of(*date, *base) : std::nullopt;
}

}  // namespace

void fn_strtotime(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String text = call.string(0);
    if (text.empty()) vorn_report_error(Level::notice, "strtotime() called with empty time parameter");
    call.returns(script_time(kiv_parse_date(text, call.has(1) ? call.integer(1) : time_of_day().seconds)));
}

}  // namespace kiv
