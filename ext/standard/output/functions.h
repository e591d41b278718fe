// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// buffering.cpp
void fn_ob_start(Call& call);
void fn_ob_flush(Call& call);
void fn_ob_clean(Call& call);
void fn_ob_end_flush(Call& call);
void fn_ob_end_clean(Call& call);
void fn_ob_get_contents(Call& call);
void fn_ob_get_length(Call& call);
void fn_ob_get_level(Call& call);
void fn_ob_get_status(Call& call);
void fn_ob_implicit_flush(Call& call);

}  // namespace kiv
