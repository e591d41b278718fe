// Owners for PCRE2's objects.
#pragma once

#include <pcre2.h>

#include <memory>
#include <new>
#include <string>

#include "engine/module/library_handle.h"

namespace kiv {

inline void pcre_free_tables(const std::uint8_t* tables) {
    pcre2_maketables_free(nullptr, tables);
}

// The library's free function for each kind of object.
template <class T>
constexpr auto pcre_free_function = nullptr;
template <>
inline constexpr auto pcre_free_function<pcre2_code> = pcre2_code_free;
template <>
inline constexpr auto pcre_free_function<pcre2_compile_context> = pcre2_compile_context_free;
template <>
inline constexpr auto pcre_free_function<pcre2_match_context> = pcre2_match_context_free;
template <>
inline constexpr auto pcre_free_function<pcre2_match_data> = pcre2_match_data_free;
template <>
inline constexpr auto pcre_free_function<pcre2_jit_stack> = pcre2_jit_stack_free;
template <>
inline constexpr auto pcre_free_function<const std::uint8_t> = pcre_free_tables;

template <class T>
using PcreOwner = LibraryHandle<T, pcre_free_function<T>>;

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
