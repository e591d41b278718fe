// Holds a response's body to the length that its headers announce.
//
// Once a script has flushed, Apache sends the Content-Length that the script announced as it is, and never
// checks the body against it. On a kept-alive connection the client would read whatever ran on past that
// length as the next response, and a body that stopped short would swallow the start of the next. So the
// surplus is dropped here, and after a short body the connection is closed, since only that shows the
// client where such a body ends. The filter follows every filter that may change the content, which drops
// the length when it does, and precedes those of HTTP, which frame the body.
#include "server/body_length.h"

#include <new>
#include <optional>

namespace kiv {
namespace {

constexpr auto filter_type = static_cast<ap_filter_type>(AP_FTYPE_PROTOCOL - 1);
constexpr apr_size_t unknown_length = static_cast<apr_size_t>(-1);

// What registering gave, for each reading of the configuration, which registers the hooks afresh. Adding by
// it spares the search by name.
constinit ap_filter_rec_t* registered_filter = nullptr;

struct BodyLength {
    apr_off_t announced = 0;
    apr_off_t passed = 0;
};

// None when the response announces no length, or carries no body: Apache itself drops that of a HEAD, 204
// or 304 response.
std::optional<apr_off_t> announced_length(const request_rec& request) {
    if (request.header_only || AP_STATUS_IS_HEADER_ONLY(request.status)) return std::nullopt;
    const char* const header = apr_table_get(request.headers_out, "Content-Length");
    apr_off_t length = 0;
    char* end = nullptr;
    if (header == nullptr || apr_strtoff(&length, header, &end, 10) != APR_SUCCESS || *end != '\0' ||
        length < 0)
        return std::nullopt;
    return length;
}

// Before the headers have gone, the length can still be made true.
void end_body(request_rec& request, const BodyLength& body) {
    if (body.passed == body.announced) return;
    if (request.sent_bodyct == 0) {
        ap_set_content_length(&request, body.passed);
    } else {
        request.connection->keepalive = AP_CONN_CLOSE;
    }
}

// Leaves at most `room` bytes in the bucket, whose length is then known, and the rest in one after it.
apr_status_t trim(apr_bucket* bucket, apr_off_t room) {
    if (bucket->length == unknown_length) {
        const char* data = nullptr;
        apr_size_t size = 0;
        if (const apr_status_t status = apr_bucket_read(bucket, &data, &size, APR_BLOCK_READ);
            status != APR_SUCCESS)
            return status;
    }
    if (static_cast<apr_off_t>(bucket->length) > room) return apr_bucket_split(bucket, room);
    return APR_SUCCESS;
}

apr_status_t hold_to_length(ap_filter_t* filter, apr_bucket_brigade* brigade) {
    auto* body = static_cast<BodyLength*>(filter->ctx);
    if (body == nullptr) {
        const std::optional<apr_off_t> length = announced_length(*filter->r);
        if (!length) {
            ap_remove_output_filter(filter);
            return ap_pass_brigade(filter->next, brigade);
        }
        body = new (apr_palloc(filter->r->pool, sizeof(BodyLength))) BodyLength{.announced = *length};
        filter->ctx = body;
    }
    for (apr_bucket* bucket = APR_BRIGADE_FIRST(brigade); bucket != APR_BRIGADE_SENTINEL(brigade);) {
        apr_bucket* const next = APR_BUCKET_NEXT(bucket);
        const apr_off_t room = body->announced - body->passed;
        if (APR_BUCKET_IS_EOS(bucket)) end_body(*filter->r, *body);
        if (APR_BUCKET_IS_METADATA(bucket)) {
            bucket = next;
        } else if (room == 0) {
            apr_bucket_delete(bucket);
            bucket = next;
        } else {
            if (const apr_status_t status = trim(bucket, room); status != APR_SUCCESS) return status;
            body->passed += static_cast<apr_off_t>(bucket->length);
            bucket = APR_BUCKET_NEXT(bucket);  // the rest, if the bucket was cut
        }
    }
    return ap_pass_brigade(filter->next, brigade);
}

}  // namespace

void kiv_apache_register_body_length_filter() {
    registered_filter =
        ap_register_output_filter(body_length_filter_name, hold_to_length, nullptr, filter_type);
}

void kiv_apache_hold_body_to_length(request_rec& request) {
    ap_add_output_filter_handle(registered_filter, nullptr, &request, request.connection);
}

}  // namespace kiv
