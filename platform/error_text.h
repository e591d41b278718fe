// The texts of error numbers.
#pragma once

#include <cstring>

namespace kiv {

// As strerror gives it in the "C" locale, whichever locale the script has chosen.
inline const char* error_text(int error) {
    const char* text = strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error";
}

}  // namespace kiv
