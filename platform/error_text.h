// The texts of error numbers.
#pragma once

#include <clocale>
#include <cstring>

namespace kiv {

// As strerror gives it in the "C" locale, whichever locale the script has chosen. The text of an
// unknown number lasts until the next call.
inline const char* error_text(int error) {
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    return strerror_l(error, plain);
}

}  // namespace kiv
