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

// digests.cpp
void fn_md5(Call& call);
void fn_md5_file(Call& call);
void fn_crc32(Call& call);

// pack.cpp
void fn_pack(Call& call);

// unpack.cpp
void fn_unpack(Call& call);

}  // namespace kiv
