#include "ext/standard/formatting/scan.h"

#include "engine/value/number_text.h"
#include "ext/standard/formatting/functions.h"
#include "ext/standard/formatting/scan_format.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/localized.h"

namespace kiv {
namespace {

constexpr size_t first_variable = 2;

// A range may be written in either order, and its bounds compare as signed bytes.
ByteSet kiv_scan_char_set(std::string_view members) {
    ByteSet set;
    for (size_t position = 0; position < members.size(); ++position) {
        const std::string_view rest = members.substr(position);
        const bool is_plain_first = position == 0 && (rest[0] == ']' || rest[0] == '-');
        if (rest.size() >= 3 && rest[1] == '-' && !is_plain_first) {
            const auto [low, high] =
                std::minmax({static_cast<signed char>(rest[0]), static_cast<signed char>(rest[2])});
            set.add_range(low, high);
            position += 2;
        } else {
            set.add(rest[0]);
        }
    }
    return set;
}

int base_of(char letter) {
    switch (letter) {
        case 'i': return 0;
        case 'o': return 8;
        case 'x':
        case 'X': return 16;
        default: return 10;
    }
}

// Reads a text from left to right. What does not match gives false or nothing.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Whether it was the end of the text that did not match.
    bool ran_out() const { return ran_out_; }

    void skip_space() {
        while (position_ < text_.size() && localized::is_space(text_[position_])) ++position_;
    }

    bool match(char byte) { return has_more() && text_[position_++] == byte; }

    std::optional<Value> read(const ScanConversion& conversion) {
        constexpr size_t longest_number = 63;
        const char letter = conversion.letter;
        if (letter == 'n') return position_;
        if (letter != 'c' && letter != '[') skip_space();
        if (!has_more()) return std::nullopt;

        const size_t usual_width = letter == 'c' ? 1 : max_size;
        const std::string_view field =
            text_.substr(position_, conversion.width > 0 ? conversion.width : usual_width);
        switch (letter) {
            case 'c':
            case 's': return read_word(field);
            case '[': return read_members(field, conversion.set);
            case 'e':
            case 'E':
            case 'f':
            case 'g': return accept(read_double(field.substr(0, longest_number)));
            default: return read_integer(field.substr(0, longest_number), letter);
        }
    }

private:
    bool has_more() {
        ran_out_ = position_ == text_.size();
        return !ran_out_;
    }

    template <class Number>
    std::optional<Value> accept(Reading<Number> reading) {
        if (reading.length == 0) return std::nullopt;
        position_ += reading.length;
        return reading.value;
    }

    Value take_text(size_t length) {
        position_ += length;
        return text_.substr(position_ - length, length);
    }

    Value read_word(std::string_view field) {
        return take_text(std::ranges::find_if(field, localized::is_space) - field.begin());
    }

    std::optional<Value> read_members(std::string_view field, std::string_view set) {
        const size_t length = set.starts_with('^') ? kiv_scan_char_set(set.substr(1)).find_member(field)
                                                   : kiv_scan_char_set(set).skip_members(field);
        if (length == 0) return std::nullopt;
        return take_text(length);
    }

    std::optional<Value> read_integer(std::string_view field, char letter) {
        if (field.front() == '-' || field.front() == '+') {
            ran_out_ = position_ + 1 == text_.size();
            // A number with a sign has no "0x".
            if (ascii::starts_with_nocase(field.substr(1), "0x")) field = field.substr(0, 2);
        }
        if (letter != 'u') return accept(read_long(field, base_of(letter)));

        const Reading<std::uint32_t> reading = read_unsigned(field);
        std::optional<Value> number = accept(reading);
        if (fits_long(reading.value)) return number;
        return std::to_string(reading.value);
    }

    std::string_view text_;
    size_t position_ = 0;
    bool ran_out_ = false;
};

// Calls `store(slot, value)` for each assignment, and counts the conversions that succeed, suppressed or not.
// Nothing when the text ends before the first of them.
template <class Store>
std::optional<size_t> scan(Scanner text, FormatReader format, Store store) {
    size_t conversions = 0;
    size_t in_order = 0;
    while (!format.at_end()) {
        const char byte = format.take();
        if (localized::is_space(byte)) {
            text.skip_space();
        } else if (byte != '%' || format.skip('%')) {
            if (!text.match(byte)) break;
        } else {
            const ScanConversion conversion = take_scan_conversion(format);
            std::optional<Value> value = text.read(conversion);
            if (!value) break;
            if (!conversion.is_suppressed)
                store(conversion.position ? *conversion.position - 1 : in_order++, std::move(*value));
            ++conversions;
        }
    }
    if (conversions == 0 && text.ran_out()) return std::nullopt;
    return conversions;
}

Value scan_into_array(std::string_view text, std::string_view format, size_t slots) {
    Array values;
    for (size_t slot = 0; slot < slots; ++slot) values.append(ValueRef::null());
    const auto store = [&](size_t slot, Value value) { **values.find(slot) = std::move(value); };
    return scan(Scanner(text), FormatReader(format), store) ? Value(std::move(values)) : Value();
}

std::optional<size_t> scan_into_variables(std::string_view text, std::string_view format, const Call& call) {
    for (size_t position = first_variable; position < call.count(); ++position) {
        if (call[position].is_ref()) continue;
        vorn_report_error(Level::warning, "Parameter %zu to %s() must be passed by reference", position,
                          call.name());
        return std::nullopt;
    }
    const auto store = [&](size_t slot, Value value) {
        call.writable(first_variable + slot) = std::move(value);
    };
    return scan(Scanner(text), FormatReader(format), store);
}

}  // namespace

void kiv_scan_format(Call& call, const String& text, const String& format) {
    const size_t variables = call.count() - first_variable;
    const std::optional<size_t> slots = kiv_scan_validate(format.up_to_nul(), variables, call.name());
    if (variables == 0) {
        if (slots) call.returns(scan_into_array(text.up_to_nul(), format.up_to_nul(), *slots));
        return;
    }
    const std::optional<size_t> conversions =
        slots ? scan_into_variables(text.up_to_nul(), format.up_to_nul(), call) : std::nullopt;
    call.returns(conversions ? Value(*conversions) : Value(-1));
}

void fn_sscanf(Call& call) {
    if (!call.expect_at_least(2)) return;
    const String text = call.string(0);
    kiv_scan_format(call, text, call.string(1));
}

}  // namespace kiv
