#include "ext/standard/strings/replace.h"

#include <vector>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/search.h"
#include "ext/standard/strings/string_elements.h"

namespace kiv {
namespace {

// The search or the replacement of str_replace: a list of texts, or else one text.
struct Texts {
    Texts(const Value& argument, bool may_be_list) {
        if (may_be_list && argument.is_array()) {
            list = table_to_convert(argument);
        } else {
            single = argument.to_string();
        }
    }

    ArrayRef list;
    String single;
};

// Later searches see what earlier ones put in. An empty search uses up no replacement.
String kiv_replace_in_subject(const Texts& searches, const Texts& replacements, String subject) {
    if (!searches.list) return kiv_replace_text(subject, searches.single, replacements.single);

    Array::Position next_replacement = replacements.list ? replacements.list->begin() : Array::Position();
    for (auto& entry : *searches.list) {
        if (subject.empty()) break;
        vorn_poll_interrupt();
        const String search = element_string(entry.value);
        if (search.empty()) continue;
        const String replacement =
            next_replacement ? element_string(next_replacement->value) : replacements.single;
        if (next_replacement) ++next_replacement;
        subject = kiv_replace_text(subject, search, replacement);
    }
    return subject;
}

// Finds the longest key of a table at a place in a text, trying only the lengths that some key has.
class KeyMatcher {
public:
    explicit KeyMatcher(const Array& table) : table_(table) {
        for (const auto& entry : table) note(entry.key().to_string());
    }

    const ByteSet& first_bytes() const { return first_bytes_; }

    struct Match {
        size_t length = 0;
        ValueRef value;
    };

    Match longest_prefix_of(std::string_view text) const {
        for (const size_t length : lengths_) {
            if (length > text.size()) continue;
            if (const ValueRef* value = table_.find(text.substr(0, length))) return {length, *value};
        }
        return {};
    }

private:
    void note(std::string_view key) {
        if (key.empty()) return;
        first_bytes_.add(key.front());
        const auto place = std::ranges::lower_bound(lengths_, key.size(), std::greater());
        if (place == lengths_.end() || *place != key.size()) lengths_.insert(place, key.size());
    }

    const Array& table_;
    ByteSet first_bytes_;
    std::vector<size_t> lengths_;  // longest first
};

String kiv_strtr_table(const String& text, const Array& table) {
    const KeyMatcher keys(table);
    String result;
    size_t copied = 0;
    for (size_t at = 0; (at = keys.first_bytes().find_member(text, at)) < text.size();) {
        vorn_poll_interrupt();
        const auto [length, value] = keys.longest_prefix_of(text.view().substr(at));
        if (!value) {
            ++at;
            continue;
        }
        if (copied == 0) result.reserve(text.size());
        result.append(text.view().substr(copied, at - copied)).append(value->to_string());
        copied = at += length;
    }
    if (copied == 0) return text;
    result += text.view().substr(copied);
    return result;
}

}  // namespace

String kiv_replace_text(const String& text, std::string_view search, std::string_view replacement) {
    size_t found = search.empty() ? not_found : kiv_memnstr(text, search);
    if (found == not_found) return text;

    String result;
    result.reserve(text.size() - search.size() + replacement.size());
    size_t copied = 0;
    for (; found != not_found; found = kiv_memnstr(text, search, copied)) {
        result.append(text.view().substr(copied, found - copied)).append(replacement);
        copied = found + search.size();
    }
    result += text.view().substr(copied);
    return result;
}

// The first three arguments stay unconverted even when they were passed by reference.
void fn_str_replace(Call& call) {
    if (!call.expect_args(3, 4)) return;
    // The fourth asks for a search by skip table, which is chosen anyway wherever it is faster.
    if (call.has(3)) call.boolean(3);

    const Texts searches(call[0], true);
    const Texts replacements(call[1], static_cast<bool>(searches.list));
    if (!call[2].is_array())
        return call.returns(kiv_replace_in_subject(searches, replacements, call[2].to_string()));

    const ArrayRef subjects = table_to_convert(call[2]);
    Array results;
    for (auto& entry : *subjects) {
        results.set(entry.key(), kiv_replace_in_subject(searches, replacements, element_string(entry.value)));
    }
    call.returns(std::move(results));
}

void fn_strtr(Call& call) {
    if (!call.expect_args(2, 3)) return;
    if (!call.has(2) && !call[1].is_array()) return call.fail("arg2 must be passed an array");
    const ArrayRef table = call.has(2) ? ArrayRef() : call[1].hold_table();
    const String text = call.string(0);
    if (text.empty()) return call.returns(text);
    if (table) return call.returns(kiv_strtr_table(text, *table));

    const String from = call.string(1);
    call.returns(kiv_translate_bytes(text, ByteMap(from, call.string(2))));
}

}  // namespace kiv
