// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

// Declares the script functions for number bases, elementary mathematics, random numbers and
// rounding. All have the same shape: they take the Call by reference and return nothing in C++,
// since arguments and result travel through that object. Naming Call is enough here, as no
// declaration needs its definition.
class Call;

// bases.cpp
void fn_bindec(Call& call);
void fn_octdec(Call& call);
void fn_hexdec(Call& call);
void fn_decbin(Call& call);
void fn_decoct(Call& call);
void fn_dechex(Call& call);
void fn_base_convert(Call& call);

// elementary.cpp
void fn_sin(Call& call);
void fn_cos(Call& call);
void fn_tan(Call& call);
void fn_asin(Call& call);
void fn_acos(Call& call);
void fn_atan(Call& call);
void fn_sinh(Call& call);
void fn_cosh(Call& call);
void fn_tanh(Call& call);
void fn_exp(Call& call);
void fn_log(Call& call);
void fn_log10(Call& call);
void fn_sqrt(Call& call);
void fn_deg2rad(Call& call);
void fn_rad2deg(Call& call);
void fn_atan2(Call& call);
void fn_hypot(Call& call);
void fn_pi(Call& call);
void fn_fmod(Call& call);
void fn_pow(Call& call);
void fn_is_finite(Call& call);
void fn_is_infinite(Call& call);
void fn_is_nan(Call& call);

// random.cpp
void fn_srand(Call& call);
void fn_rand(Call& call);
void fn_getrandmax(Call& call);
// Seeds only the generator behind fn_mt_rand; fn_srand and fn_rand share a separate one.
void fn_mt_srand(Call& call);
void fn_mt_rand(Call& call);
void fn_mt_getrandmax(Call& call);
void fn_lcg_value(Call& call);
void fn_uniqid(Call& call);

// rounding.cpp
void fn_abs(Call& call);
void fn_ceil(Call& call);
void fn_floor(Call& call);
void fn_round(Call& call);
void fn_number_format(Call& call);

}  // namespace kiv
