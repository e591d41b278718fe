// How numbers, strings and names are spelt in a PDF file.
#include "ext/pdf/kit/syntax.h"

#include <charconv>
#include <cmath>

namespace kiv {
namespace {

// Appends numbers, literal strings and names to a buffer in a form that a PDF reader parses back
// to the same value. The append functions keep what the buffer already holds, so an operator line
// can be built piece by piece, while pdf_number returns a number as a string of its own. A value
// that cannot be spelt ends in PdfFatalError before anything is appended.
constexpr float largest_integer = 2147483648.0F;

}  // namespace

void append_pdf_number(std::string& out, float number) {
    if (!std::isfinite(number)) throw PdfFatalError{"Illegal value: a number must be finite"};
    if (number == 0) number = 0;  // no "-0"
    // Tiny values are the longest in fixed notation: those near 1e-38 take about 50 characters
    // with sign and leading zeros, so 64 are enough.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    out.append(text, error == std::errc() ? end : text);
    // Readers take a number without a point for an integer, and refuse one beyond their integers.
    if (std::fabs(number) >= largest_integer &&
        std::string_view(text, end).find('.') == std::string_view::npos) {
        // 2147483648 is the first value beyond a signed 32-bit integer and is written as
        // "2147483648.0".
        out += ".0";
    }
}

std::string pdf_number(float number) {
    std::string text;
    append_pdf_number(text, number);
    return text;
}

void append_pdf_string(std::string& out, std::string_view bytes) {
    out += '(';
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass for a control byte
        // in the comparison below.
        const auto code = static_cast<unsigned char>(byte);
        switch (byte) {
            case '\\': out += "\\\\"; break;
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (code < 0x20 || code == 0x7f) {
                    // Three digits are written even for small codes, because a reader takes up to
                    // three: byte 1 followed by the text "2" gives \0012, whereas \12 would read
                    // as a line feed. 0x7F gives \177.
                    const char octal[] = {'\\', static_cast<char>('0' + (code >> 6)),
                                          static_cast<char>('0' + ((code >> 3) & 7)),
                                          static_cast<char>('0' + (code & 7))};
                    out.append(octal, sizeof octal);
                } else {
                    out += byte;
                }
        }
    }
    out += ')';
}

void append_pdf_name(std::string& out, std::string_view bytes) {
    if (bytes.empty()) throw PdfFatalError{"Illegal value: a name must not be empty"};
    if (bytes.find('\0') != std::string_view::npos)
        throw PdfFatalError{"Illegal value: a name cannot hold a NUL"};
    // The number sign is listed because it starts an escape itself; "A#B" has to become /A#23B to
    // read back unchanged.
    static constexpr std::string_view delimiters = "()<>[]{}/%#";
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '/';
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x21 || code > 0x7e || delimiters.find(byte) != std::string_view::npos) {
            out += '#';
            out += digits[code >> 4];
            out += digits[code & 15];
        } else {
            out += byte;
        }
    }
}

}  // namespace kiv
