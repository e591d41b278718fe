// The module's script functions, and the flags that scripts pass to them.
#pragma once

#include "engine/module/call.h"

namespace kiv {

inline constexpr Long preg_pattern_order = 0;
inline constexpr Long preg_set_order = 1;
inline constexpr Long preg_split_no_empty = 1;
inline constexpr Long preg_split_delim_capture = 2;
inline constexpr Long preg_grep_invert = 1;

void fn_preg_match(Call& call);
void fn_preg_match_all(Call& call);
void fn_preg_replace(Call& call);
void fn_preg_replace_callback(Call& call);
void fn_preg_split(Call& call);
void fn_preg_quote(Call& call);
void fn_preg_grep(Call& call);

}  // namespace kiv
