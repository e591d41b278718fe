// The request that this process is serving, and the ServerModule through which the runtime reaches it.
#pragma once

#include "engine/core/bailout.h"
#include "main/server_api/request_state.h"
#include "main/server_api/server_module.h"
#include "platform/interrupt_timer.h"
#include "server/apache.h"
#include "server/body_writes.h"
#include "server/cgi_variables.h"

namespace kiv {

// A sub-request made by `virtual` has none of its own: its script reads from and writes to this one.
struct ServedRequest {
    // Not an aggregate, which would have the body's buffer cleared.
    explicit ServedRequest(request_rec& served) : record(served) {}

    request_rec& record;
    std::optional<InterruptTimer> timer;
    BodyWrites body;
    CgiVariables cgi_variables;

    // While $_SERVER waits, the request's CGI variables are those that it began with until something could
    // change them: apache_setenv, a sub-request, Apache's filters. A copy is kept before that first moment.
    const apr_table_t* starting_variables = nullptr;

    // Set while `virtual` has Apache run a sub-request, to carry a bailout of its script past Apache's
    // frames.
    BailoutRelay* sub_request_relay = nullptr;

    bool body_broke_off = false;
    bool ends_process = false;
    bool wrote_body = false;
    bool timed_out = false;
};

// Null between requests.
inline constinit ServedRequest* served_request = nullptr;

ServerModule& kiv_apache_server();

// Before Apache's hooks or filters run, which could read or change the served request's CGI variables, and
// could see where the process stands: it adds the variables if they wait, keeps those that the request began
// with, and enters the script's directory if that waits.
void kiv_apache_before_server_code();

// Once the CGI variables are owed. Also notes a user of Basic authorisation in the record, for the access
// log.
RequestInfo kiv_apache_fill_request_info(request_rec& request);

}  // namespace kiv
