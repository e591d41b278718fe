// All that the runtime knows of the web server that hosts it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/core/types.h"

namespace kiv {

class Array;
struct ResponseHeader;
struct ResponseHeaders;

// All but the first three operations are called only between kiv_request_begin and the end of
// kiv_request_end.
class ServerModule {
public:
    virtual ~ServerModule() = default;

    virtual const char* name() const = 0;
    virtual const char* display_name() const = 0;

    // Takes one line, without its line end.
    virtual void log(std::string_view message) = 0;

    // These two answer false when the client has gone. Nothing is flushed before the headers were sent.
    virtual bool write(std::string_view bytes) = 0;
    virtual bool flush() = 0;

    // True when the server keeps the header itself. The others gather in ResponseHeaders::headers.
    virtual bool take_header(const ResponseHeader& /*header*/) { return false; }

    // The same for a field of the runtime's own, whose name and value last as long as the process.
    virtual bool take_lasting_field(const char* /*name*/, const char* /*value*/) { return false; }

    virtual Status send_headers(const ResponseHeaders& response) = 0;

    // Fills the buffer as far as the body goes, and answers the count. Once all that arrived has been given,
    // the answer is 0, or nothing if the body broke off.
    virtual std::optional<size_t> read_body(std::span<char> buffer) = 0;

    // A CGI variable of the request.
    virtual std::optional<std::string_view> environment_value(std::string_view name) = 0;

    // Registers the CGI variables, and KIV_SELF, with kiv_variable_register_text.
    virtual void fill_server_variables(Array& target) = 0;

    // True when fill_server_variables gives the same at any time in the request, what the server had at its
    // start, and cannot report anything, since no name holds a '['. The array may then wait until a script
    // could see it.
    virtual bool server_variables_can_wait() const { return false; }

    // Before a script changes the process's environment, which the server may read for its CGI variables.
    virtual void environment_will_change() {}
};

// The server that the runtime was started with.
inline constinit ServerModule* server_module = nullptr;

}  // namespace kiv
