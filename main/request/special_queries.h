// The query strings, "=" and a key, that are answered with a logo or the credits instead of the script.
#pragma once

#include <string_view>

namespace kiv {

inline constexpr std::string_view kiv_logo_key = "KIVE9568F34-D428-11d2-A769-00AA001ACF42";
inline constexpr std::string_view vorn_logo_key = "KIVE9568F35-D428-11d2-A769-00AA001ACF42";
inline constexpr std::string_view april_logo_key = "KIVE9568F36-D428-11d2-A769-00AA001ACF42";
inline constexpr std::string_view credits_page_key = "JZKG2U9W4J3-2V83-25y5-U6R5-5M8D20A76494";

// True when the request was one of these, and has been answered.
bool kiv_special_query_page();

}  // namespace kiv
