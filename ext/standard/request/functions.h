// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// time_limit.cpp
void fn_set_time_limit(Call& call);

}  // namespace kiv
