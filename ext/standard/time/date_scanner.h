// The words and numbers of a date in free form.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

struct DateToken {
    enum class Kind {
        // The units come first, in the order of the relative amounts that they add to.
        year_unit,
        month_unit,
        day_unit,
        hour_unit,
        minute_unit,
        second_unit,
        ago,
        colon,
        comma,
        day,       // 0 is Sunday
        day_zone,  // a zone of summer time, with its standard offset
        dst,
        end,
        meridian,  // the hours to add: 0 or 12
        month,     // 1 is January
        signed_number,
        slash,
        unknown,
        unsigned_number,
        zone,  // minutes west of UTC
    };

    Kind kind = Kind::end;
    Long value = 0;

    bool is_unit() const { return kind <= Kind::second_unit; }
};

// Takes the next token off the front of the text. A NUL and any byte from 0x80 up end it.
DateToken take_date_token(std::string_view& text);

}  // namespace kiv
