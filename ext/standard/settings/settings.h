// The settings that scripts can read and change.
#pragma once

namespace kiv {

void kiv_register_settings_constants();

// Two flags can be changed behind their directives' backs, and must not carry over into the next request.
void kiv_settings_request_startup();

}  // namespace kiv
