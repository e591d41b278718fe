#include "server/body_writes.h"

#include "engine/compiler/kept_code.h"
#include "server/served_request.h"

namespace kiv {
namespace {

constexpr const char* tail_filter_name = "KIV_BODY_TAIL";
constinit const ap_filter_rec_t* apache_buffer_filter = nullptr;
constinit ap_filter_rec_t* tail_filter = nullptr;

// The context of the tail's filter, in the request's pool.
struct Tail {
    apr_bucket* bytes;
    bool adds_cgi_variables;  // once the end has passed
};

bool is_apache_buffer(const ap_filter_t* filter) {
    return filter != nullptr && filter->frec == apache_buffer_filter;
}

// Made by an earlier write, perhaps of the request that this one is a sub-request of.
bool chain_has_apache_buffer(const request_rec& request) {
    for (const ap_filter_t* filter = request.output_filters; filter != nullptr; filter = filter->next) {
        if (is_apache_buffer(filter)) return true;
    }
    return false;
}

// As Apache places a new filter of the type of its buffer, the lowest of all.
bool would_go_first(const request_rec& request) {
    const ap_filter_t* const first = request.output_filters;
    return first == nullptr || first->frec->ftype > apache_buffer_filter->ftype || first->r != &request;
}

// The held bytes go before whatever passes first, which is the end of the response, as they would from
// Apache's buffer. Nothing can follow the end of a main request's response, so that goes to the client at
// once, and not only once Apache has logged the request and found no other waiting on the connection. A
// sub-request's end is only a part of the response that includes it. What waits for the end (the CGI
// variables, the kept script's descriptor) is done while the response is on its way, and before Apache logs
// the request.
apr_status_t pass_tail(ap_filter_t* filter, apr_bucket_brigade* brigade) {
    auto* const tail = static_cast<Tail*>(filter->ctx);
    if (tail == nullptr) return ap_pass_brigade(filter->next, brigade);
    filter->ctx = nullptr;
    APR_BRIGADE_INSERT_HEAD(brigade, tail->bytes);
    if (filter->r->main == nullptr && APR_BUCKET_IS_EOS(APR_BRIGADE_LAST(brigade)))
        APR_BRIGADE_INSERT_TAIL(brigade, apr_bucket_flush_create(filter->c->bucket_alloc));
    const apr_status_t passed = ap_pass_brigade(filter->next, brigade);
    if (tail->adds_cgi_variables) kiv_apache_add_cgi_variables_now(*filter->r);
    vorn_kept_code_close_file();
    return passed;
}

}  // namespace

// The core registers its filters before any module's. Without the handle of Apache's buffer, every write
// goes to Apache as it comes.
void BodyWrites::register_filter() {
    apache_buffer_filter = ap_get_output_filter_handle("OLD_WRITE");
    if (apache_buffer_filter == nullptr) return;
    tail_filter =
        ap_register_output_filter(tail_filter_name, pass_tail, nullptr, apache_buffer_filter->ftype);
}

// At the first write Apache has no buffer yet, and would put one first, unless a filter of its type stood
// there. A buffer that an earlier write made may hold bytes already, so every write then goes to it. A write
// that does not fit passes down with all that is held.
bool BodyWrites::write_past(request_rec& request, std::string_view bytes) {
    if (direct_) {
        if (apache_holds_ == 0 && !apache_has_buffer_ && tail_filter != nullptr) {
            apache_has_buffer_ = chain_has_apache_buffer(request);
            direct_ = apache_has_buffer_ || !would_go_first(request);
            if (!direct_) return write(request, bytes);
        }
        return write_through(request, bytes);
    }
    hand_over_held(request);
    return write_through(request, bytes);
}

bool BodyWrites::flush(request_rec& request) {
    kiv_apache_before_server_code();  // the filters run
    hand_over_held(request);
    apache_has_buffer_ = true;
    const bool flushed = ap_rflush(&request) == 0;
    apache_holds_ = 0;
    direct_ = !is_apache_buffer(request.output_filters);
    return flushed && request.connection->aborted == 0;
}

void BodyWrites::hand_over(request_rec& request) {
    hand_over_held(request);
    direct_ = true;
    apache_holds_ = apache_buffer_size;
}

// Only a response that the handler answers goes on to its end; the others are Apache's to replace. The tail
// is shaped as Apache would hold it.
void BodyWrites::finish(request_rec& request, int answer, CgiVariables& variables) {
    if (held_size_ == 0 || answer != OK || apache_has_buffer_ || request.connection->aborted != 0 ||
        !would_go_first(request)) {
        hand_over(request);
        variables.add(request);
        return vorn_kept_code_close_file();
    }
    apr_bucket_alloc_t* const allocator = request.connection->bucket_alloc;
    char* const buffer = static_cast<char*>(apr_bucket_alloc(apache_buffer_size, allocator));
    std::memcpy(buffer, held_.data(), held_size_);
    auto* const tail = static_cast<Tail*>(apr_palloc(request.pool, sizeof(Tail)));
    tail->bytes = apr_bucket_heap_create(buffer, apache_buffer_size, apr_bucket_free, allocator);
    tail->bytes->length = held_size_;
    // Any filter but Apache's protocol filters may read the variables or find the descriptor.
    const bool only_protocol_filters = kiv_apache_only_protocol_filters(request.output_filters);
    tail->adds_cgi_variables = only_protocol_filters && variables.owed();
    if (!only_protocol_filters) {
        variables.add(request);
        vorn_kept_code_close_file();
    }
    ap_add_output_filter_handle(tail_filter, tail, &request, request.connection);
    held_size_ = 0;
}

// Fits in Apache's buffer, so nothing is passed on yet.
void BodyWrites::hand_over_held(request_rec& request) {
    if (held_size_ == 0) return;
    write_through(request, {held_.data(), held_size_});
    held_size_ = 0;
}

// An empty write changes nothing in Apache, nor does one to a client that has gone.
bool BodyWrites::write_through(request_rec& request, std::string_view bytes) {
    kiv_apache_before_server_code();  // the filters may run
    apache_has_buffer_ |= !bytes.empty() && request.connection->aborted == 0;
    const bool written = ap_rwrite(bytes.data(), static_cast<int>(bytes.size()), &request) >= 0;
    if (!bytes.empty()) {
        const size_t total = apache_holds_ + bytes.size();
        apache_holds_ = total > apache_buffer_size ? 0 : total;
    }
    return written && request.connection->aborted == 0;
}

}  // namespace kiv
