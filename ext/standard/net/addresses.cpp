// IPv4 addresses as numbers, and the system's tables of services and protocols.
#include <arpa/inet.h>
#include <netdb.h>

#include "engine/module/call.h"
#include "engine/value/number_text.h"
#include "ext/standard/net/functions.h"

namespace kiv {

// An invalid text gives -1, like the broadcast address.
void fn_ip2long(Call& call) {
    if (call.expect_args(1)) call.returns(ntohl(inet_addr(call.string(0).c_str())));
}

// The number is read from the argument's text, so it may be octal, hexadecimal or above 31 bits.
void fn_long2ip(Call& call) {
    if (call.expect_args(1)) call.returns(inet_ntoa({htonl(read_unsigned(call.string(0), 0).value)}));
}

void fn_getservbyname(Call& call) {
    if (!call.expect_args(2)) return;
    const String name = call.string(0);
    const servent* service = getservbyname(name.c_str(), call.string(1).c_str());
    call.returns(service != nullptr ? Value(ntohs(service->s_port)) : Value(false));
}

void fn_getservbyport(Call& call) {
    if (!call.expect_args(2)) return;
    const auto port = static_cast<std::uint16_t>(call.integer(0));
    const servent* service = getservbyport(htons(port), call.string(1).c_str());
    call.returns(service != nullptr ? Value(service->s_name) : Value(false));
}

void fn_getprotobyname(Call& call) {
    if (!call.expect_args(1)) return;
    const protoent* protocol = getprotobyname(call.string(0).c_str());
    call.returns(protocol != nullptr ? protocol->p_proto : -1);
}

void fn_getprotobynumber(Call& call) {
    if (!call.expect_args(1)) return;
    const protoent* protocol = getprotobynumber(call.integer(0));
    call.returns(protocol != nullptr ? Value(protocol->p_name) : Value(false));
}

}  // namespace kiv
