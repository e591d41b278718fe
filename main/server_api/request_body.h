// Reading the body of a POST request, by its content type.
#pragma once

#include <optional>
#include <span>

#include "engine/value/value.h"

namespace kiv {

// Part of request start-up: reads the body, unless the handler of its type does that itself.
void kiv_post_activate();

// Turns the body into variables, if its type has a handler.
void kiv_post_handler_run(Array& target);

// False, after the warning, when the declared length is above `post_max_size`.
bool kiv_post_check_content_length();

// For a handler that reads the body itself: the next bytes, from the recorded body if it has been read
// already. The buffer is filled as far as the body goes. Nothing means that the body broke off.
std::optional<size_t> kiv_post_read_block(std::span<char> buffer);

}  // namespace kiv
