// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// addresses.cpp
void fn_ip2long(Call& call);
void fn_long2ip(Call& call);
void fn_getservbyname(Call& call);
void fn_getservbyport(Call& call);
void fn_getprotobyname(Call& call);
void fn_getprotobynumber(Call& call);

// dns.cpp
void fn_gethostbyaddr(Call& call);
void fn_gethostbyname(Call& call);
void fn_gethostbynamel(Call& call);
void fn_checkdnsrr(Call& call);
void fn_getmxrr(Call& call);

// sockets.cpp
void fn_fsockopen(Call& call);
void fn_pfsockopen(Call& call);
void fn_socket_set_blocking(Call& call);
void fn_set_socket_blocking(Call& call);
void fn_socket_set_timeout(Call& call);
void fn_socket_get_status(Call& call);

}  // namespace kiv
