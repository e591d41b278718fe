// How numbers, strings and names are spelt in a PDF file.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// What ends a kit operation with a fatal error; caught at the kit's boundary, never outside it.
struct PdfFatalError {
    std::string message;
};

[[noreturn]] inline void pdf_fatal(std::string message) {
    throw PdfFatalError{std::move(message)};
}

// Fixed notation without an exponent, the shortest that reads back as the same float, and never "-0". A
// number that is not finite throws PdfFatalError: nothing the kit computes can write one.
void append_pdf_number(std::string& out, float number);
std::string pdf_number(float number);

// A literal string: \ ( ) escaped, CR and LF as \r and \n, other control bytes in octal; NULs are kept.
void append_pdf_string(std::string& out, std::string_view bytes);

// A name, with #xx for every byte that a name cannot hold as it is. Empty, or holding a NUL, it throws.
void append_pdf_name(std::string& out, std::string_view bytes);

}  // namespace kiv
