// Connecting to a host by name, with the warnings that scripts see.
#pragma once

#include "platform/sockets.h"

namespace kiv {

// The host's first address, or none after a warning.
std::optional<in_addr> kiv_network_getaddresses(std::string_view host);

// 0 seconds is no time limit. Empty after a warning, with errno set.
Descriptor kiv_hostconnect(std::string_view host, std::uint16_t port, int socket_type, int seconds);

}  // namespace kiv
