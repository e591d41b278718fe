// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// base64.cpp
void fn_base64_encode(Call& call);
void fn_base64_decode(Call& call);

// crypt.cpp
void fn_crypt(Call& call);

// cyrillic.cpp
void fn_convert_cyr_string(Call& call);

}  // namespace kiv
