// The three ways to replace a match: by a text, by the value of an expression, and by a callback's result.
#include "ext/pcre/replace.h"

#include <array>

#include "engine/core/errors.h"
#include "engine/module/running_script.h"
#include "ext/pcre/replacement_code.h"
#include "ext/pcre/search.h"

namespace kiv {
namespace {

// Builds a subject's text with its matches replaced. replace_matches steps through a PcreSearch,
// copies the text between matches and lets append_replacement pick the source of the new text: a
// callback's result, the value of the replacement run as code, or the replacement with its
// references filled in. The last two share expand, which hands literal pieces and groups to
// different receivers. Patterns come through compile_for_replacing, which turns down a callback
// paired with a pattern that evaluates its replacement.
bool is_sign(char c) {
    return c == '\\' || c == '$';
}

// Hands over, in order, the literal pieces of a replacement and the groups that it refers to. A reference is
// a sign and one or two digits; a backslash makes the sign after it literal.
template <class OnLiteral, class OnGroup>
void expand(const String& replacement, const PcreSearch& search, OnLiteral on_literal, OnGroup on_group) {
    size_t handed_over = 0;
    for (size_t i = 0; i < replacement.size(); ++i) {
        if (!is_sign(replacement[i])) continue;
        const bool is_escape = replacement[i] == '\\' && is_sign(replacement[i + 1]);
        if (!is_escape && !ascii::is_digit(replacement[i + 1])) continue;
        on_literal(replacement.view().substr(handed_over, i - handed_over));
        // After an escape this is the index of the escaped sign, so the sign opens the next
        // literal piece and is not examined again: `a\$1` yields "a" and then "$1", with no group.
        handed_over = ++i;
        if (is_escape) continue;
        int number = ascii::digit_value(replacement[i]);
        // At most two digits count, so "$123" is group 12 followed by a literal "3".
        if (ascii::is_digit(replacement[i + 1])) number = number * 10 + ascii::digit_value(replacement[++i]);
        on_group(search.group(number));
        handed_over = i + 1;
    }
    on_literal(replacement.view().substr(handed_over));
}

// Literal pieces are the script's own code and go in as source; groups come from the subject and
// go in quoted, so the two receivers must not be swapped.
String kiv_preg_do_eval(const String& replacement, const PcreSearch& search) {
    ReplacementCode code;
    expand(
        replacement, search, [&](std::string_view source) { code.append_source(source); },
        [&](std::string_view group) { code.append_quoted(group); });
    const std::optional<Value> value =
        vorn_eval_expression(code.text(), vorn_format_location_message("regexp code"));
    if (!value) vorn_fatal_error("Failed evaluating code:\n%s\n", code.text().c_str());
    return value->to_string();
}

// The callback gets one argument, the array of groups. If the call yields no value, the match's
// own text is put back, so that stretch of the subject stays as it was.
String kiv_preg_do_repl_func(Callback& callback, const PcreSearch& search) {
    std::array<ValueRef, 1> arguments{search.groups()};
    if (const ValueRef value = callback(arguments)) return value->to_string();
    vorn_report_error(Level::warning, "Unable to call custom replacement function");
    return search.group(0);
}

void append_replacement(String& result, const PcrePattern& pattern, Replacement& replacement,
                        const PcreSearch& search) {
    const auto append = [&](std::string_view piece) { result += piece; };
    if (auto* callback = std::get_if<Callback>(&replacement)) {
        append(kiv_preg_do_repl_func(*callback, search));
    } else if (pattern.evaluates_replacement) {
        append(kiv_preg_do_eval(std::get<String>(replacement), search));
    } else {
        expand(std::get<String>(replacement), search, append, append);
    }
}

}  // namespace

SharedPattern compile_for_replacing(const String& pattern, const Replacement& replacement) {
    SharedPattern compiled = kiv_pcre_get_compiled_regex(pattern);
    if (compiled && compiled->evaluates_replacement && std::holds_alternative<Callback>(replacement)) {
        vorn_report_error(Level::warning, "/e modifier cannot be used with replacement callback");
        return nullptr;
    }
    return compiled;
}

std::optional<String> replace_matches(const PcrePattern& pattern, const String& subject,
                                      Replacement& replacement, Long limit) {
    PcreSearch search(pattern, subject);
    String result;
    size_t copied = 0;
    std::int64_t count = 0;
    // The limit is tested before next(), so no search runs once it is reached.
    for (; (limit == preg_no_limit || count < limit) && search.next(); ++count) {
        if (count == 0) result.reserve(subject.size());
        // next() fails rather than report a start before the previous end, so this length cannot
        // wrap below zero.
        result += subject.view().substr(copied, search.start() - copied);
        append_replacement(result, pattern, replacement, search);
        copied = search.end();
    }
    // Has to come before the test for zero matches, or a search that failed at once would pass for
    // one that found nothing. Text already built is dropped.
    if (search.failed()) return std::nullopt;
    if (count == 0) return subject;
    result += subject.view().substr(copied);
    return result;
}

std::optional<String> kiv_preg_replace_string(const String& pattern, const String& subject,
                                              Replacement replacement, Long limit) {
    const SharedPattern compiled = compile_for_replacing(pattern, replacement);
    return compiled ? replace_matches(*compiled, subject, replacement, limit) : std::nullopt;
}

}  // namespace kiv
