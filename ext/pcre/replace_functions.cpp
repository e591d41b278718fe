// preg_replace and preg_replace_callback, whose pattern, replacement and subject may each be a list.
#include "engine/module/callable.h"
#include "ext/pcre/functions.h"
#include "ext/pcre/replace.h"

namespace kiv {
namespace {

// Runs one replacement request over all combinations of single values and lists.
// kiv_preg_replace_impl checks the arguments and gathers them in a ReplaceRequest, then goes
// through the subjects; for each subject the patterns are applied in turn, every one working on
// the output of the one before. The limit holds for each pattern in each subject separately: with
// limit 1, two patterns and three subjects, up to six matches are replaced.
enum class ReplaceBy { text, callback };

// Each Value is a string or an array, and is out of reach of the script code that runs meanwhile.
struct ReplaceRequest {
    ValueRef pattern;
    ValueRef replacement;
    ReplaceBy kind;
    Long limit;

    // Under ReplaceBy::callback an array is the callable itself, not a list of replacements.
    bool has_replacement_list() const { return kind == ReplaceBy::text && replacement->is_array(); }

    // The replacement for a pattern without a partner of its own. With a list that is the empty
    // text, so patterns beyond the list's end delete what they match.
    Replacement common_replacement() const {
        if (kind == ReplaceBy::callback) return Callback(replacement);
        return has_replacement_list() ? String() : replacement->as_string();
    }
};

// Arrays and strings are taken by value as they are; anything else is converted to a string.
ValueRef array_or_string(const Call& call, size_t position) {
    if (call[position].is_array() || call[position].is_string()) return call.slot(position).by_value();
    return call.string(position);
}

String text_of(const Array::Entry& entry) {
    return ValueRef(entry.value)->to_string();
}

// A pattern that does not compile is skipped, but one that gives up on the subject fails the whole list.
std::optional<String> apply_patterns(const ReplaceRequest& request, String subject) {
    Array::Position paired;
    if (request.has_replacement_list()) paired = request.replacement->table().begin();
    for (const Array::Entry& entry : request.pattern->table()) {
        const String text = text_of(entry);
        // Pairs go by order, not by key: patterns a, b, c with replacements x, y give a to x, b to
        // y and c to the empty text. The position moves on before the pattern is compiled, so a
        // skipped pattern uses up its partner and the later pairs stay aligned.
        Replacement replacement = paired ? text_of(*paired++) : request.common_replacement();
        const SharedPattern pattern = compile_for_replacing(text, replacement);
        if (!pattern) continue;
        std::optional<String> replaced = replace_matches(*pattern, subject, replacement, request.limit);
        if (!replaced) return std::nullopt;
        subject = std::move(*replaced);
    }
    return subject;
}

std::optional<String> kiv_preg_replace_in_subject(const ReplaceRequest& request, const String& subject) {
    if (request.pattern->is_array()) return apply_patterns(request, subject);
    return kiv_preg_replace_string(request.pattern->as_string(), subject, request.common_replacement(),
                                   request.limit);
}

// Results keep the keys of their subjects. A subject whose replacement failed is left out, so the
// result can be shorter than the input.
Array replace_in_each(const ReplaceRequest& request, const Array& subjects) {
    Array results;
    for (const Array::Entry& entry : subjects) {
        std::optional<String> replaced = kiv_preg_replace_in_subject(request, text_of(entry));
        if (replaced) results.set(entry.key(), std::move(*replaced));
    }
    return results;
}

void kiv_preg_replace_impl(Call& call, ReplaceBy kind) {
    if (!call.expect_args(3, 4)) return;
    const ValueRef replacement = array_or_string(call, 1);
    if (kind == ReplaceBy::callback && !vorn_is_callable(*replacement)) {
        vorn_report_error(Level::warning, "%s() requires argument 2, '%s', to be a valid callback",
                          call.name(), vorn_callable_name(*replacement).c_str());
        // Without a usable callback the script gets its subject back, unconverted.
        return call.returns(call[2].copy());
    }
    const Long limit = call.integer_or(3, preg_no_limit);
    const ReplaceRequest request{array_or_string(call, 0), replacement, kind, limit};
    if (request.has_replacement_list() && !request.pattern->is_array()) {
        return vorn_report_error(Level::warning, "%s(): an array of replacements needs an array of patterns",
                                 call.name());
    }
    const ValueRef subject = array_or_string(call, 2);
    if (subject->is_array()) return call.returns(replace_in_each(request, subject->table()));
    std::optional<String> replaced = kiv_preg_replace_in_subject(request, subject->as_string());
    // After a failure no return value is set here; a warning has already been reported.
    if (replaced) call.returns(std::move(*replaced));
}

}  // namespace

void fn_preg_replace(Call& call) {
    kiv_preg_replace_impl(call, ReplaceBy::text);
}

void fn_preg_replace_callback(Call& call) {
    kiv_preg_replace_impl(call, ReplaceBy::callback);
}

}  // namespace kiv
