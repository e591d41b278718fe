// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// slices.cpp
void fn_substr(Call& call);
void fn_str_repeat(Call& call);
void fn_strrev(Call& call);

}  // namespace kiv
