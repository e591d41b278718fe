// Owners for PCRE2's objects.
#pragma once

#include <pcre2.h>

#include <memory>
#include <new>
#include <string>

namespace kiv {

struct PcreDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
    void operator()(const std::uint8_t* tables) const { pcre2_maketables_free(nullptr, tables); }
};

template <class T>
using PcreOwner = std::unique_ptr<T, PcreDeleter>;

// For what the library fails to make only when memory has run out.
template <class T>
PcreOwner<T> pcre_owned(T* created) {
    if (created == nullptr) throw std::bad_alloc();
    return PcreOwner<T>(created);
}

inline PCRE2_SPTR pcre_bytes(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data());
}

std::string pcre_error_text(int code);
std::string pcre_version_text();

}  // namespace kiv
