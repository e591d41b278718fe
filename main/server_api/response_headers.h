// The status and the header lines of the response, which are sent once, before the body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/value/string.h"

namespace kiv {

// The line holds no control byte but the tab. Its name is an HTTP token, unless it has no colon: servers drop
// such a line.
struct ResponseHeader {
    String line;
    bool replace = true;

    bool has_colon() const { return name().size() < line.size(); }
    std::string_view name() const { return line.view().substr(0, line.view().find(':')); }

    // Without its leading blanks.
    std::string_view value() const;
};

struct ResponseHeaders {
    Long response_code = 200;
    std::vector<ResponseHeader> headers;  // those that the server did not take
    // Announced as Content-Length. The server sends no more body than this, and it closes the connection
    // after a body that stops short, for only that tells the client where such a body ends.
    std::optional<std::uint64_t> content_length;
    bool body_recoded = false;  // the runtime changes the body's bytes on their way out
    bool send_default_content_type = true;
    bool sent = false;
};

ResponseHeaders& kiv_response_headers();

// Fails with a warning once the headers were sent, and for a line that would corrupt the header block. A line
// starting with "HTTP/" sets the status, unless it is an informational one (1xx), as do Location and
// WWW-Authenticate. The server frames the body: Content-Length sets ResponseHeaders::content_length, and
// Transfer-Encoding is dropped.
Status kiv_response_header_add(std::string_view line, bool replace = true);

// For a field that the runtime adds before the script runs, well formed and of a name that none of those
// rules concerns, so that it goes to the server as it is. The two texts last as long as the process.
Status kiv_response_field_add(const char* name, const char* value);

// From now on the runtime recodes the body, as compression does, so that no length that the script announced
// or will announce holds for it. `length` is that of the recoded body, when it is known.
void kiv_response_body_recoded(std::optional<std::uint64_t> length = std::nullopt);

// Does nothing when they were sent before.
Status kiv_response_headers_send();

// Sends the headers, and tells whether a body may follow them.
bool kiv_flush_headers_for_body();

// `default_mimetype`, for text types with `default_charset`.
std::string kiv_default_content_type_text();

}  // namespace kiv
