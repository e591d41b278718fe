#include "server/body_writes.h"

#include <strings.h>

#include "server/served_request.h"

namespace kiv {
namespace {

// Apache buffers the writes in a filter that it puts first on the first write, but passes each write on at
// once if another filter stands before that one.
bool apache_buffers_writes(const request_rec& request) {
    const ap_filter_t* const first = request.output_filters;
    return first != nullptr && strcasecmp(first->frec->name, "OLD_WRITE") == 0;
}

}  // namespace

// The first write shows whether Apache buffers them; one that does not fit passes down with all that is held.
bool BodyWrites::write_past(request_rec& request, std::string_view bytes) {
    if (direct_) {
        const bool first = apache_holds_ == 0 && !apache_buffers_writes(request);
        const bool written = write_through(request, bytes);
        if (first && written) direct_ = !apache_buffers_writes(request);
        return written;
    }
    hand_over_held(request);
    return write_through(request, bytes);
}

bool BodyWrites::flush(request_rec& request) {
    kiv_apache_keep_starting_variables();  // the filters run
    hand_over_held(request);
    const bool flushed = ap_rflush(&request) == 0;
    apache_holds_ = 0;
    direct_ = !apache_buffers_writes(request);
    return flushed && request.connection->aborted == 0;
}

void BodyWrites::hand_over(request_rec& request) {
    hand_over_held(request);
    direct_ = true;
    apache_holds_ = apache_buffer_size;
}

// Fits in Apache's buffer, so nothing is passed on yet.
void BodyWrites::hand_over_held(request_rec& request) {
    if (held_size_ == 0) return;
    write_through(request, {held_.data(), held_size_});
    held_size_ = 0;
}

// An empty write changes nothing in Apache.
bool BodyWrites::write_through(request_rec& request, std::string_view bytes) {
    kiv_apache_keep_starting_variables();  // the filters may run
    const bool written = ap_rwrite(bytes.data(), static_cast<int>(bytes.size()), &request) >= 0;
    if (!bytes.empty()) {
        const size_t total = apache_holds_ + bytes.size();
        apache_holds_ = total > apache_buffer_size ? 0 : total;
    }
    return written && request.connection->aborted == 0;
}

}  // namespace kiv
