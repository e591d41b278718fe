#include "ext/standard/time/date_scanner.h"

#include <algorithm>
#include <span>
#include <string>

#include "engine/core/ascii.h"
#include "ext/standard/time/calendar.h"

namespace kiv {
namespace {

using enum DateToken::Kind;

struct Word {
    std::string_view text;
    DateToken token;
};

constexpr Word meridians[] = {
    {"am", {meridian, 0}},
    {"a.m.", {meridian, 0}},
    {"pm", {meridian, 12}},
    {"p.m.", {meridian, 12}},
};

constexpr Word other_spellings[] = {
    {"sept", {month, 9}}, {"tues", {day, 2}}, {"wednes", {day, 3}}, {"thur", {day, 4}}, {"thurs", {day, 4}},
};

constexpr Word units[] = {
    {"year", {year_unit, 1}},     {"month", {month_unit, 1}}, {"fortnight", {day_unit, 14}},
    {"week", {day_unit, 7}},      {"day", {day_unit, 1}},     {"hour", {hour_unit, 1}},
    {"minute", {minute_unit, 1}}, {"min", {minute_unit, 1}},  {"second", {second_unit, 1}},
    {"sec", {second_unit, 1}},
};

// "second" is the unit, and no ordinal.
constexpr Word relative_words[] = {
    {"tomorrow", {day_unit, 1}},        {"yesterday", {day_unit, -1}},
    {"today", {day_unit, 0}},           {"now", {day_unit, 0}},
    {"this", {minute_unit, 0}},         {"ago", {ago, 1}},
    {"last", {unsigned_number, -1}},    {"next", {unsigned_number, 1}},
    {"first", {unsigned_number, 1}},    {"third", {unsigned_number, 3}},
    {"fourth", {unsigned_number, 4}},   {"fifth", {unsigned_number, 5}},
    {"sixth", {unsigned_number, 6}},    {"seventh", {unsigned_number, 7}},
    {"eighth", {unsigned_number, 8}},   {"ninth", {unsigned_number, 9}},
    {"tenth", {unsigned_number, 10}},   {"eleventh", {unsigned_number, 11}},
    {"twelfth", {unsigned_number, 12}},
};

constexpr Word zones[] = {
    {"gmt", {zone, 0}},       {"ut", {zone, 0}},        {"utc", {zone, 0}},         {"wet", {zone, 0}},
    {"bst", {day_zone, 0}},   {"wat", {zone, 60}},      {"at", {zone, 120}},        {"ast", {zone, 240}},
    {"adt", {day_zone, 240}}, {"est", {zone, 300}},     {"edt", {day_zone, 300}},   {"cst", {zone, 360}},
    {"cdt", {day_zone, 360}}, {"mst", {zone, 420}},     {"mdt", {day_zone, 420}},   {"pst", {zone, 480}},
    {"pdt", {day_zone, 480}}, {"yst", {zone, 540}},     {"ydt", {day_zone, 540}},   {"hst", {zone, 600}},
    {"hdt", {day_zone, 600}}, {"cat", {zone, 600}},     {"akst", {zone, 600}},      {"akdt", {zone, 600}},
    {"ahst", {zone, 600}},    {"nt", {zone, 660}},      {"idlw", {zone, 720}},      {"cet", {zone, -60}},
    {"met", {zone, -60}},     {"mewt", {zone, -60}},    {"mest", {day_zone, -60}},  {"mesz", {day_zone, -60}},
    {"swt", {zone, -60}},     {"sst", {day_zone, -60}}, {"fwt", {zone, -60}},       {"fst", {day_zone, -60}},
    {"eet", {zone, -120}},    {"bt", {zone, -180}},     {"zp4", {zone, -240}},      {"zp5", {zone, -300}},
    {"zp6", {zone, -360}},    {"wast", {zone, -420}},   {"wadt", {day_zone, -420}}, {"cct", {zone, -480}},
    {"jst", {zone, -540}},    {"east", {zone, -600}},   {"eadt", {day_zone, -600}}, {"gst", {zone, -600}},
    {"nzt", {zone, -720}},    {"nzst", {zone, -720}},   {"nzdt", {day_zone, -720}}, {"idle", {zone, -720}},
};

std::optional<DateToken> find_word(std::span<const Word> table, std::string_view text) {
    const auto found = std::ranges::find(table, text, &Word::text);
    return found != table.end() ? std::optional(found->token) : std::nullopt;
}

std::optional<DateToken> find_calendar_name(std::string_view word) {
    const auto is_word = [&](std::string_view name) {
        return ascii::equal_nocase(word, name) || ascii::equal_nocase(word, short_name(name));
    };
    if (const auto* name = std::ranges::find_if(month_names, is_word); name != month_names.end()) {
        return DateToken{month, static_cast<Long>(name - month_names.begin() + 1)};
    }
    if (const auto* name = std::ranges::find_if(day_names, is_word); name != day_names.end()) {
        return DateToken{day, static_cast<Long>(name - day_names.begin())};
    }
    return find_word(other_spellings, word);
}

// Scripts rely on these signs, which are the reverse of the military's own.
std::optional<DateToken> find_military_zone(std::string_view word) {
    constexpr std::string_view from_east_to_west = "yxwvutsrqponzabcdefghiklm";
    const size_t position = word.size() == 1 ? from_east_to_west.find(word) : std::string_view::npos;
    if (position == std::string_view::npos) return std::nullopt;
    return DateToken{zone, (static_cast<Long>(position) - 12) * 60};
}

DateToken look_up(std::string word) {
    if (const auto token = find_word(meridians, word)) return *token;
    if (word.size() == 4 && word.back() == '.') word.pop_back();
    if (const auto token = find_calendar_name(word)) return *token;
    if (word == "dst") return {dst};
    if (const auto token = find_word(units, word.ends_with('s') ? word.substr(0, word.size() - 1) : word))
        return *token;
    if (const auto token = find_word(relative_words, word)) return *token;
    if (const auto token = find_military_zone(word)) return *token;
    std::erase(word, '.');
    return find_word(zones, word).value_or(DateToken{unknown});
}

char peek(std::string_view text, size_t ahead = 0) {
    return ahead < text.size() ? text[ahead] : '\0';
}

DateToken take_word(std::string_view& text) {
    constexpr size_t significant_letters = 19;
    std::string word;
    for (; ascii::is_alpha(peek(text)) || peek(text) == '.'; text.remove_prefix(1)) {
        if (word.size() < significant_letters) word += ascii::to_lower(text.front());
    }
    return look_up(std::move(word));
}

// The number wraps at 32 bits, and may have a suffix like that of "1st".
DateToken take_number(std::string_view& text, char sign) {
    std::uint32_t number = 0;
    for (; ascii::is_digit(peek(text)); text.remove_prefix(1)) number = number * 10 + (text.front() - '0');
    if (text.substr(0, 1).find_first_of("nrst") == 0 && text.substr(1, 1).find_first_of("dht") == 0)
        text.remove_prefix(2);
    return {sign != '\0' ? signed_number : unsigned_number,
            static_cast<Long>(sign == '-' ? -number : number)};
}

// The text starts behind the opening parenthesis. Comments nest.
void skip_comment(std::string_view& text) {
    for (size_t depth = 1; depth != 0 && peek(text) != '\0'; text.remove_prefix(1)) {
        if (text.front() == '(') ++depth;
        if (text.front() == ')') --depth;
    }
}

}  // namespace

DateToken take_date_token(std::string_view& text) {
    for (;;) {
        const char first = peek(text);
        if (static_cast<signed char>(first) <= 0) return {end};
        if (ascii::is_digit(first)) return take_number(text, '\0');
        if (ascii::is_alpha(first)) return take_word(text);
        text.remove_prefix(1);
        switch (first) {
            case ':': return {colon};
            case ',': return {comma};
            case '/': return {slash};
            case '(': skip_comment(text); break;
            case '+':
            case '-':
                if (ascii::is_digit(peek(text))) return take_number(text, first);
                break;
            default:
                if (!ascii::is_space(first)) return {unknown};
        }
    }
}

}  // namespace kiv
