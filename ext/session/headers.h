// The response headers of a session. Once the headers have been sent, each function only warns.
#pragma once

#include <string_view>

namespace kiv {

void kiv_session_send_cookie(std::string_view id);

// Tells caches what `session.cache_limiter` allows them. A name that is not known sends nothing.
void kiv_session_cache_limiter();

}  // namespace kiv
