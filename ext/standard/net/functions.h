// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// sockets.cpp
void fn_fsockopen(Call& call);
void fn_pfsockopen(Call& call);
void fn_socket_set_blocking(Call& call);
void fn_set_socket_blocking(Call& call);
void fn_socket_set_timeout(Call& call);
void fn_socket_get_status(Call& call);

}  // namespace kiv
