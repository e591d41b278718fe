// Apache's interface, and the few conveniences through which the module uses it.
#pragma once

// Makes the table of directives type-safe. Apache offers this only to C, but C++20 has the syntax too.
#define AP_HAVE_DESIGNATED_INITIALIZER

#include <httpd.h>
// The rest need httpd.h before them.
#include <ap_mpm.h>
#include <apr_strings.h>
#include <http_config.h>
#include <http_core.h>
#include <http_log.h>
#include <http_main.h>
#include <http_protocol.h>
#include <http_request.h>
#include <unixd.h>
#include <util_script.h>

#include <optional>
#include <span>
#include <string_view>

extern "C" {
[[gnu::visibility("default")]] extern module kiv4_module;
APLOG_USE_MODULE(kiv4);
}

namespace kiv {

inline std::optional<std::string_view> optional_text(const char* text) {
    if (text == nullptr) return std::nullopt;
    return text;
}

inline const char* text_or_empty(const char* text) {
    return text == nullptr ? "" : text;
}

inline char* pool_copy(apr_pool_t* pool, std::string_view text) {
    return apr_pstrmemdup(pool, text.empty() ? "" : text.data(), text.size());
}

// A pool frees nothing early, so the elements stay readable even if the array grows meanwhile.
template <class T>
std::span<T> elements_of(const apr_array_header_t* array) {
    return {reinterpret_cast<T*>(array->elts), static_cast<std::size_t>(array->nelts)};
}

// Calls visit(name, value) for the named entries, in order.
template <class Visit>
void for_each_entry(const apr_table_t* table, Visit visit) {
    for (const apr_table_entry_t& entry : elements_of<const apr_table_entry_t>(apr_table_elts(table))) {
        if (entry.key != nullptr)
            visit(std::string_view(entry.key), std::string_view(text_or_empty(entry.val)));
    }
}

}  // namespace kiv
