// One request, as a server drives it. None of these bails out.
//
//     if (kiv_request_begin(info) == Status::ok) kiv_run_primary_script();
//     kiv_request_end();
#pragma once

#include "main/server_api/request_state.h"

namespace kiv {

// The server applies its per-directory settings first. Fails when start-up was cut short by a bailout.
Status kiv_request_begin(const RequestInfo& info);

// Runs the request's script in its own directory, between the configured prepend and append files, or answers
// a special query instead. True when all of them ran to their end.
bool kiv_run_primary_script();

// Must follow every kiv_request_begin. Sends what is left, restores the directives, and releases the
// request's memory: no String or Value may outlive it.
void kiv_request_end();

}  // namespace kiv
