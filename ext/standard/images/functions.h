// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// image_size_function.cpp
void fn_getimagesize(Call& call);

// iptc_functions.cpp
void fn_iptcparse(Call& call);
void fn_iptcembed(Call& call);

}  // namespace kiv
