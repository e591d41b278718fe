// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// url_functions.cpp
void fn_parse_url(Call& call);
void fn_urlencode(Call& call);
void fn_urldecode(Call& call);
void fn_rawurlencode(Call& call);
void fn_rawurldecode(Call& call);

}  // namespace kiv
