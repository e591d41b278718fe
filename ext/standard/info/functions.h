// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// browsers.cpp
void fn_get_browser(Call& call);

// identity.cpp
void fn_kivinfo(Call& call);
void fn_kivcredits(Call& call);
void fn_kivversion(Call& call);
void fn_kiv_logo_guid(Call& call);
void fn_vorn_logo_guid(Call& call);
void fn_kiv_sapi_name(Call& call);
void fn_kiv_uname(Call& call);

}  // namespace kiv
