// Formatted printing. The conversions only resemble those of C, so none is handed to the C library.
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/formatting/float_digits.h"
#include "ext/standard/formatting/format_reader.h"
#include "ext/standard/formatting/functions.h"
#include "main/output/output.h"

namespace kiv {
namespace {

struct Layout {
    size_t width = 0;
    std::optional<size_t> precision;
    char pad = ' ';
    bool aligns_left = false;
};

Layout take_layout(FormatReader& format) {
    Layout layout;
    while (true) {
        if (format.peek() == ' ' || format.peek() == '0' || format.skip('\'')) {
            layout.pad = format.take();
        } else if (format.skip('-')) {
            layout.aligns_left = true;
        } else {
            break;
        }
    }
    layout.width = format.take_number().value_or(0);
    if (format.skip('.')) layout.precision = format.take_number();
    return layout;
}

// A field of a double before its padding: at most a sign, as many digits as FloatDigits holds and a point
// ("%e" has at most forty-one digits, a point and an exponent of five characters).
class Field {
public:
    std::string_view view() const { return {bytes_.data(), size_}; }

    void push_back(char byte) { bytes_[size_++] = byte; }

    void append(std::string_view bytes) {
        std::ranges::copy(bytes, bytes_.begin() + size_);
        size_ += bytes.size();
    }

    void append(size_t count, char byte) {
        std::fill_n(bytes_.begin() + size_, count, byte);
        size_ += count;
    }

private:
    std::array<char, std::tuple_size_v<decltype(FloatDigits::buffer)> + 2> bytes_;
    size_t size_ = 0;
};

void append_fixed(Field& text, double number, int precision) {
    const FloatDigits decimal = kiv_float_digits(number, precision, Counting::decimals);
    const size_t whole_digits = std::max(decimal.point, 0);
    text.append(whole_digits > 0 ? decimal.digits().substr(0, whole_digits) : "0");
    if (precision == 0) return;
    text.push_back('.');
    if (decimal.point < 0) text.append(std::min(-decimal.point, precision), '0');
    text.append(decimal.digits().substr(whole_digits));
}

// The precision counts all digits, not only those after the point.
void append_scientific(Field& text, double number, int precision) {
    const FloatDigits decimal =
        kiv_float_digits(number, std::max(precision, 1), Counting::significant_digits);
    text.push_back(decimal.digits().front());
    if (precision > 0) text.push_back('.');
    text.append(decimal.digits().substr(1));
    const int exponent = number == 0 ? 0 : decimal.point - 1;
    text.append(exponent < 0 ? "e" : "e+");
    std::array<char, 12> digits;
    text.append({digits.data(), std::to_chars(digits.begin(), digits.end(), exponent).ptr});
}

// The text of a print. Its bytes gather on the stack while they fit in what the result reserves at first;
// the first piece past that moves them into the result, which then grows as it would have. So the result
// has the bytes and the capacity that appending each piece to it would have given it.
class PrintedText {
public:
    explicit PrintedText(size_t reserved)
        : reserved_(reserved), limit_(std::min(reserved, gathered_.size())) {}

    size_t size() const { return spilled_ ? result_.size() : used_; }

    void append(std::string_view bytes) {
        if (!spilled_ && bytes.size() <= limit_ - used_) [[likely]] {
            std::memcpy(gathered_.data() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            spill().append(bytes);
        }
    }

    void append(size_t count, char byte) {
        if (!spilled_ && count <= limit_ - used_) [[likely]] {
            std::memset(gathered_.data() + used_, byte, count);
            used_ += count;
        } else {
            spill().append(count, byte);
        }
    }

    void push_back(char byte) { append(1, byte); }

    String take() && {
        spill();
        return std::move(result_);
    }

private:
    [[gnu::noinline]] String& spill() {
        if (spilled_) return result_;
        spilled_ = true;
        result_.reserve(reserved_);
        return result_ += std::string_view(gathered_.data(), used_);
    }

    std::array<char, 256> gathered_;
    size_t reserved_;
    size_t limit_;
    size_t used_ = 0;
    bool spilled_ = false;
    String result_;
};

class Printer {
public:
    // A value is converted in place, and so stays converted for a later use of its position.
    Printer(const Call& values, std::string_view format_text)
        : values_(values), format_text_(format_text), result_(format_text.size() + likely_growth) {}

    // Nothing after a warning.
    std::optional<String> print() && {
        for (FormatReader format(format_text_); !format.at_end();) {
            result_.append(format.take(format.rest().find('%')));
            if (!format.skip('%')) break;
            if (format.skip('%')) {
                result_.push_back('%');
            } else if (const char* fault = convert(format)) {
                vorn_report_error(Level::warning, "%s(): %s", values_.name(), fault);
                return std::nullopt;
            }
        }
        return std::move(result_).take();
    }

private:
    static constexpr size_t likely_growth = 48;

    // Returns what is wrong, or null. Even a conversion with a position needs a value that is not used up
    // yet.
    const char* convert(FormatReader& format) {
        if (!values_.has(next_value_)) return "too few arguments";
        const std::optional<size_t> position = format.take_position();
        if (position && (*position == 0 || *position > values_.count())) return "too few arguments";
        const size_t value = position ? *position - 1 : next_value_++;

        const Layout layout = take_layout(format);
        if (result_.size() + layout.width > max_size) return "the result would be too long";
        format.skip('l');
        write(format.take(), value, layout);
        return nullptr;
    }

    void write(char conversion, size_t value, const Layout& layout) {
        switch (conversion) {
            case 's':
                return write_field(
                    values_.string(value).view().substr(0, layout.precision.value_or(max_size)), layout);
            case 'd': return write_decimal(values_.integer(value), layout);
            case 'u': return write_decimal(bits_of(value), layout);
            case 'b': return write_integer(bits_of(value), 2, layout);
            case 'o': return write_integer(bits_of(value), 8, layout);
            case 'x': return write_integer(bits_of(value), 16, layout);
            case 'X': return write_integer(bits_of(value), 16, layout, ascii::to_upper);
            case 'f': return write_real(values_.real(value), layout, append_fixed);
            case 'e': return write_real(values_.real(value), layout, append_scientific);
            case 'c': return result_.push_back(static_cast<char>(values_.integer(value)));
            case '%': return result_.push_back('%');
            default: return;
        }
    }

    std::uint32_t bits_of(size_t value) const { return values_.integer(value); }

    void write_field(std::string_view text, const Layout& layout, bool is_negative = false) {
        if (text.size() >= layout.width) {
            result_.append(text);
            return;
        }
        // How much of the text comes before the padding: a sign stands before zeros.
        const size_t before = layout.aligns_left ? text.size() : is_negative && layout.pad == '0' ? 1 : 0;
        result_.append(text.substr(0, before));
        result_.append(layout.width - text.size(), layout.pad);
        result_.append(text.substr(before));
    }

    void write_integer(std::int64_t number, int base, const Layout& layout, char (*recase)(char) = nullptr) {
        std::array<char, 32> digits;
        char* end = std::to_chars(digits.begin(), digits.end(), number, base).ptr;
        if (recase != nullptr) std::transform(digits.begin(), end, digits.begin(), recase);
        write_field({digits.begin(), end}, layout, number < 0);
    }

    // Only decimal integers are spared zeros on their right.
    void write_decimal(std::int64_t number, Layout layout) {
        if (layout.aligns_left && layout.pad == '0') layout.pad = ' ';
        write_integer(number, 10, layout);
    }

    void write_real(double number, Layout layout, void (*append_magnitude)(Field&, double, int)) {
        constexpr size_t default_precision = 6;
        if (!std::isfinite(number)) return write_field(std::isnan(number) ? "NaN" : "INF", layout);

        const size_t precision =
            std::min<size_t>(layout.precision.value_or(default_precision), most_float_precision);
        Field text;
        if (number < 0) text.push_back('-');
        append_magnitude(text, number, static_cast<int>(precision));
        // The width is that of the part before the point.
        if (precision > 0) layout.width += precision + 1;
        write_field(text.view(), layout, number < 0);
    }

    const Call& values_;
    std::string_view format_text_;
    size_t next_value_ = 0;
    PrintedText result_;
};

std::optional<String> kiv_formatted_print(const Call& call, std::span<ValueRef> values) {
    const String format = call.string(0);
    return Printer(Call(call.name(), values), format).print();
}

std::optional<String> print_elements(const Call& call) {
    const ArrayRef table = call.array(1);
    std::vector<ValueRef> values;
    values.reserve(table->size());
    for (const auto& entry : *table) values.push_back(entry.value);

    std::vector<Array::Position> origins;
    for (auto origin = table->begin(); origin && call[1].is_ref(); ++origin) origins.push_back(origin);
    std::optional<String> text = kiv_formatted_print(call, values);
    // The conversions show in an array that was passed by reference.
    for (size_t i = 0; i < origins.size(); ++i) origins[i]->value = std::move(values[i]);
    return text;
}

void write_or_fail(Call& call, const std::optional<String>& text) {
    if (!text) return call.returns(false);
    kiv_output_write(*text);
}

}  // namespace

void fn_sprintf(Call& call) {
    if (call.expect_at_least(1)) call.returns_or_false(kiv_formatted_print(call, call.arguments(1)));
}

void fn_vsprintf(Call& call) {
    if (call.expect_args(2)) call.returns_or_false(print_elements(call));
}

void fn_printf(Call& call) {
    if (call.expect_at_least(1)) write_or_fail(call, kiv_formatted_print(call, call.arguments(1)));
}

void fn_vprintf(Call& call) {
    if (call.expect_args(2)) write_or_fail(call, print_elements(call));
}

}  // namespace kiv
