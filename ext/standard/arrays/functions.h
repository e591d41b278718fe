// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// counting.cpp
void fn_count(Call& call);
void fn_array_sum(Call& call);
void fn_min(Call& call);
void fn_max(Call& call);

}  // namespace kiv
