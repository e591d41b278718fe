// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// print.cpp
void fn_sprintf(Call& call);
void fn_vsprintf(Call& call);
void fn_printf(Call& call);
void fn_vprintf(Call& call);

// scan.cpp
void fn_sscanf(Call& call);

}  // namespace kiv
