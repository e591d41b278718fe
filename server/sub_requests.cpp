// Sub-requests: running or describing another URI of this server from within a script.
#include <memory>

#include "engine/module/call.h"
#include "engine/module/classes.h"
#include "main/output/buffering.h"
#include "main/server_api/response_headers.h"
#include "server/script_module.h"
#include "server/served_request.h"

namespace kiv {
namespace {

// Destroying a sub-request frees its pool, so no text taken from its record may be used after the
// pointer is reset.
struct SubRequestDestroyer {
    void operator()(request_rec* request) const { ap_destroy_sub_req(request); }
};

using SubRequest = std::unique_ptr<request_rec, SubRequestDestroyer>;

// Its output goes into the filter that is now the first of the main request.
SubRequest look_up(const Path& uri) {
    // A refused path gives null before Apache is asked. A URI that Apache cannot serve gives a
    // request whose status tells so, which is why callers look at both.
    if (uri.refused()) return nullptr;
    kiv_apache_before_server_code();  // the sub-request's hooks run
    request_rec& main = served_request->record;
    return SubRequest(ap_sub_req_lookup_uri(uri.c_str(), &main, main.output_filters));
}

// Takes the sub-request over and destroys it. The relay is published in served_request only for
// this call, and the earlier one is put back afterwards, so a script run by `virtual` can itself
// call `virtual`.
bool run(SubRequest request) {
    BailoutRelay relay;
    const ScopedChange nesting(served_request->sub_request_relay, &relay);
    const int answer = ap_run_sub_req(request.get());
    // A bailout goes on only from resume, when Apache's frames have returned and the sub-request
    // is destroyed.
    request.reset();
    relay.resume();
    return answer == OK;
}

// Null, or why the URI could not be included.
const char* include_uri(const Path& uri) {
    // Looked up before any output is touched, so a URI that fails here leaves the script's buffers
    // and headers as they were.
    SubRequest request = look_up(uri);
    if (!request) return "URI lookup failed";
    if (request->status != HTTP_OK) return "error finding URI";

    const ap_filter_t* const first_filter = served_request->record.output_filters;
    // The order keeps the response in sequence: the buffered output is sent on, the headers go
    // out, and the body's pending bytes are handed over before the sub-request adds its own.
    kiv_output_buffer_end_all(Delivery::send);
    kiv_flush_headers_for_body();
    served_request->body.hand_over(served_request->record);
    // The response's first write puts a buffering filter in front, and the sub-request must not overtake it.
    if (served_request->record.output_filters != first_filter) request = look_up(uri);
    // The status is tested again because the request may come from the second lookup. That one
    // cannot be null, since the same path was not refused the first time.
    return request->status == HTTP_OK && run(std::move(request)) ? nullptr : "request execution failed";
}

// Texts that are null and times that are zero are left out, so a script has to test for those
// keys. The numbers are set even when they are 0.
Array properties_of(const request_rec& request) {
    Array properties;
    const auto add_text = [&](const char* name, const char* text) {
        if (text != nullptr) properties.set(name, text);
    };
    const auto add_time = [&](const char* name, apr_time_t time) {
        // Apache counts microseconds and scripts get whole seconds: 1500000 becomes 1.
        if (time != 0) properties.set(name, clamp_to_long(apr_time_sec(time)));
    };
    properties.set("status", request.status);
    add_text("the_request", request.the_request);
    add_text("status_line", request.status_line);
    add_text("method", request.method);
    add_text("content_type", request.content_type);
    add_text("handler", request.handler);
    add_text("uri", request.uri);
    add_text("filename", request.filename);
    add_text("path_info", request.path_info);
    add_text("args", request.args);
    properties.set("no_cache", request.no_cache);
    properties.set("no_local_copy", request.no_local_copy);
    properties.set("allowed", request.allowed);
    properties.set("sent_bodyct", request.sent_bodyct);
    properties.set("bytes_sent", request.bytes_sent);
    properties.set("byterange", 0);
    properties.set("clength", request.clength);
    add_text("unparsed_uri", request.unparsed_uri);
    add_time("mtime", request.mtime);
    add_time("request_time", request.request_time);
    return properties;
}

}  // namespace

void fn_virtual(Call& call) {
    if (!call.expect_args(1)) return;
    const Path uri = call.path(0);
    if (const char* const failure = include_uri(uri))
        return call.fail("Unable to include '%s' - %s", uri.shown(), failure);
    call.returns(true);
}

// Describes the URI without running it. A lookup that ends in, say, status 404 still returns an
// object, with 404 in its status property.
void fn_apache_lookup_uri(Call& call) {
    if (!call.expect_args(1)) return;
    const SubRequest request = look_up(call.path(0));
    if (!request) return call.fail("URI lookup failed");
    call.returns(vorn_init_object(properties_of(*request)));
}

}  // namespace kiv
