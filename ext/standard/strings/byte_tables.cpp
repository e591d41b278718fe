#include "ext/standard/strings/byte_tables.h"

#include "engine/core/errors.h"
#include "engine/module/running_script.h"

namespace kiv {
namespace {

const char* fault_of_range(std::string_view list, size_t dots) {
    if (dots == 0) return ", no character to the left of '..'";
    if (dots + 2 == list.size()) return ", no character to the right of '..'";
    if (code_of(list[dots - 1]) > code_of(list[dots + 2])) return ", '..'-range needs to be incrementing";
    return "";
}

}  // namespace

ByteSet kiv_char_mask(const String& list) {
    ByteSet mask;
    for (size_t position = 0; position < list.size(); ++position) {
        const std::string_view rest = list.view().substr(position);
        if (rest.size() > 3 && rest.substr(1).starts_with("..") && code_of(rest[3]) >= code_of(rest[0])) {
            mask.add_range(code_of(rest[0]), code_of(rest[3]));
            position += 3;
        } else if (rest.starts_with("..")) {
            vorn_report_error(Level::warning, "Invalid '..'-range passed to %s()%s",
                              vorn_active_function_name(), fault_of_range(list, position));
        } else {
            mask.add(rest[0]);
        }
    }
    return mask;
}

String kiv_translate_bytes(String text, const ByteMap& map) {
    const auto unchanged =
        std::ranges::find_if(text, [&](char byte) { return map(byte) != byte; }) - text.begin();
    if (std::cmp_equal(unchanged, text.size())) return text;
    for (char& byte : text.writable().subspan(unchanged)) byte = map(byte);
    return text;
}

String EscapeTable::apply(const String& text) const {
    // Up to this length the escaped text is first written on the stack, in one pass.
    constexpr size_t short_text = 256;
    if (text.size() > short_text) return apply_to_long(text);

    // Copying whole entries, the excess of each overwritten by the next, leaves no branch to mispredict.
    std::array<char, short_text * longest> escaped;
    size_t length = 0;
    for (const char byte : text) {
        std::memcpy(escaped.data() + length, texts_[code_of(byte)].data(), longest);
        length += lengths_[code_of(byte)];
    }
    if (length == text.size()) return text;
    return with_room(std::string_view(escaped.data(), length));
}

String EscapeTable::apply_to_long(const String& text) const {
    size_t length = 0;
    for (const char byte : text) length += lengths_[code_of(byte)];
    if (length == text.size()) return text;

    String result = String::uninitialized(checked_sum(length, longest - 1));
    char* next = result.writable().data();
    for (const char byte : text) {
        std::memcpy(next, texts_[code_of(byte)].data(), longest);
        next += lengths_[code_of(byte)];
    }
    result.truncate(length);
    return result;
}

// The String that apply_to_long makes of the same text.
String EscapeTable::with_room(std::string_view escaped) {
    String result = String::uninitialized(checked_sum(escaped.size(), longest - 1));
    std::memcpy(result.writable().data(), escaped.data(), escaped.size());
    result.truncate(escaped.size());
    return result;
}

}  // namespace kiv
