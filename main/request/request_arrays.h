// The arrays through which a script sees its request: $_GET, $_POST and the others.
#pragma once

#include "engine/value/value.h"

namespace kiv {

enum class RequestArray { post, get, cookie, server, environment, files };

// The Value that the script was given, whatever it has done to its variables since. Empty until it is built.
const ValueRef& kiv_request_array(RequestArray which);

// Makes a new empty array the request's, for the caller to fill during request start-up.
Array& kiv_request_array_create(RequestArray which);

// For the runtime's start-up.
void kiv_register_auto_globals();

// Builds the arrays in the configured order, and stores them and $_REQUEST in the global scope.
void kiv_register_request_arrays();
void kiv_release_request_arrays();

// Whether $_SERVER still waits to be filled from what the server held at the start. False between requests.
bool kiv_server_array_waits();

// For whatever changes `environ` during a request, before it does: $_ENV, if it still waits, will hold what
// `environ` held at the start, as will the server's variables, which it may read.
void kiv_environment_will_change();

}  // namespace kiv
