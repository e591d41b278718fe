#include "ext/standard/strings/letter_case.h"

#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/localized.h"

namespace kiv {
namespace {

// A copy of the locale's mappings, since asking the C library costs a call for each byte.
struct LetterCases {
    LetterCases() {
        for (size_t code = 0; code < byte_values; ++code) {
            const auto byte = static_cast<char>(code);
            lower.set(byte, localized::to_lower(byte));
            upper.set(byte, localized::to_upper(byte));
        }
    }

    ByteMap lower;
    ByteMap upper;
};

ProcessLocal<LetterCases> letter_cases;

void raise_letter(String& text, size_t position) {
    const char raised = letter_cases->upper(text[position]);
    if (raised != text[position]) text.writable()[position] = raised;
}

}  // namespace

String kiv_lowercase_buffer(String text) {
    return kiv_translate_bytes(std::move(text), letter_cases->lower);
}

String kiv_uppercase_buffer(String text) {
    return kiv_translate_bytes(std::move(text), letter_cases->upper);
}

void reload_letter_cases() {
    if (LetterCases* cases = letter_cases.if_used()) *cases = LetterCases();
}

void fn_strtolower(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_lowercase_buffer(call.string(0)));
}

void fn_strtoupper(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_uppercase_buffer(call.string(0)));
}

void fn_ucfirst(Call& call) {
    if (!call.expect_args(1)) return;
    String text = call.string(0);
    raise_letter(text, 0);
    call.returns(std::move(text));
}

void fn_ucwords(Call& call) {
    if (!call.expect_args(1)) return;
    String text = call.string(0);
    for (size_t position = 0; position < text.size(); ++position) {
        if (position == 0 || localized::is_space(text[position - 1])) raise_letter(text, position);
    }
    call.returns(std::move(text));
}

}  // namespace kiv
