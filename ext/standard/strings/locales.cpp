#include "ext/standard/strings/locales.h"

#include <clocale>
#include <cstdlib>

#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "engine/module/constants.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/letter_case.h"

namespace kiv {
namespace {

struct Category {
    const char* name;
    Long script_number;
    int library_number;
};

constexpr Category categories[] = {
    {"LC_CTYPE", 2, LC_CTYPE},     {"LC_NUMERIC", 4, LC_NUMERIC},   {"LC_TIME", 5, LC_TIME},
    {"LC_COLLATE", 1, LC_COLLATE}, {"LC_MONETARY", 3, LC_MONETARY}, {"LC_ALL", 0, LC_ALL},
};

// The locale whose character classes the environment names. It is read at start-up, because a script can
// change the environment too.
ProcessLocal<std::string> home_locale;

// Exists once the request has changed the locale, which the server shares.
struct LocaleChange {
    ~LocaleChange() {
        std::setlocale(LC_ALL, "C");
        if (!home_locale->empty()) std::setlocale(LC_CTYPE, home_locale->c_str());
        reload_letter_cases();
    }
};

RequestLocal<LocaleChange> locale_change;

std::optional<int> category_argument(Call& call) {
    if (call[0].is_long()) {
        const Category* found = std::ranges::find(categories, call[0].as_long(), &Category::script_number);
        return found != std::end(categories) ? std::optional(found->library_number) : std::nullopt;
    }
    vorn_report_error(
        Level::notice,
        "Passing locale category name as string is deprecated. Use the LC_* -constants instead.");
    const String name = call.string(0);
    for (const Category& category : categories) {
        if (ascii::equal_nocase(name, category.name)) return category.library_number;
    }
    vorn_report_error(
        Level::warning,
        "Invalid locale category name %s, must be one of LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, "
        "LC_NUMERIC or LC_TIME",
        name.c_str());
    return std::nullopt;
}

std::optional<String> change_locale(int category, const String& name) {
    // The C library would load its tables from such a path.
    if (name.view().find('/') != std::string_view::npos) return std::nullopt;
    const char* chosen = std::setlocale(category, name.c_str());
    if (chosen == nullptr) return std::nullopt;
    static_cast<void>(*locale_change);
    reload_letter_cases();
    return chosen;
}

Array group_sizes(std::string_view grouping) {
    Array sizes;
    for (const char size : grouping) sizes.append(Long{size});
    return sizes;
}

}  // namespace

void kiv_locale_startup() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name != nullptr && home_locale->empty()) *home_locale = name;
    }
    vorn_register_long_constants({{"CHAR_MAX", std::numeric_limits<signed char>::max()}});
    for (const Category& category : categories) {
        vorn_register_long_constants({{category.name, category.script_number}});
    }
}

void fn_setlocale(Call& call) {
    if (!call.expect_args(2)) return;
    const String name = call.string(1);
    const std::optional<int> category = category_argument(call);
    if (!category) return call.returns(false);
    if (name == "0") return call.returns(std::setlocale(*category, nullptr));
    call.returns_or_false(change_locale(*category, name));
}

void fn_localeconv(Call& call) {
    if (!call.expect_args(0)) return;
    const std::lconv& conventions = *std::localeconv();
    Array result;
    result.set("decimal_point", conventions.decimal_point);
    result.set("thousands_sep", conventions.thousands_sep);
    result.set("int_curr_symbol", conventions.int_curr_symbol);
    result.set("currency_symbol", conventions.currency_symbol);
    result.set("mon_decimal_point", conventions.mon_decimal_point);
    result.set("mon_thousands_sep", conventions.mon_thousands_sep);
    result.set("positive_sign", conventions.positive_sign);
    result.set("negative_sign", conventions.negative_sign);
    result.set("int_frac_digits", Long{conventions.int_frac_digits});
    result.set("frac_digits", Long{conventions.frac_digits});
    result.set("p_cs_precedes", Long{conventions.p_cs_precedes});
    result.set("p_sep_by_space", Long{conventions.p_sep_by_space});
    result.set("n_cs_precedes", Long{conventions.n_cs_precedes});
    result.set("n_sep_by_space", Long{conventions.n_sep_by_space});
    result.set("p_sign_posn", Long{conventions.p_sign_posn});
    result.set("n_sign_posn", Long{conventions.n_sign_posn});
    result.set("grouping", group_sizes(conventions.grouping));
    result.set("mon_grouping", group_sizes(conventions.mon_grouping));
    call.returns(std::move(result));
}

void fn_strcoll(Call& call) {
    if (!call.expect_args(2)) return;
    const String first = call.string(0);
    call.returns(std::strcoll(first.c_str(), call.string(1).c_str()));
}

}  // namespace kiv
