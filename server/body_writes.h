// A response's writes, gathered here as Apache would gather them in the buffer behind ap_rwrite, and handed
// over only when that buffer would have passed them down the filters. The bytes leave at the same moments,
// and a page of many small writes costs Apache a few calls instead of one for each.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "server/apache.h"
#include "server/cgi_variables.h"

namespace kiv {

// Apache's buffer takes a write only whole: one that does not fit goes down the filters together with all
// that the buffer holds, which leaves it empty. So long as nothing else passes through the request's first
// filter, what this holds and what Apache holds add up to what Apache alone would hold.
//
// Apache makes its buffer, a filter put first, at the first write that reaches it. Until something must
// reach it, this holds the writes without it; a short page never makes it, and its bytes join the end of
// the response through a filter that stands where Apache's buffer would have stood.
class BodyWrites {
public:
    static void register_filter();

    // Leaves the buffer as it is: clearing it would cost a one-line page more than its writes.
    BodyWrites() {}  // NOLINT(modernize-use-equals-default): with "= default", {} would clear it
    // Answers as ap_rwrite does, false once the client has gone. A page makes hundreds of these, nearly all
    // of which fit.
    bool write(request_rec& request, std::string_view bytes) {
        if (request.connection->aborted != 0) return false;
        if (direct_ || apache_holds_ + held_size_ + bytes.size() > apache_buffer_size)
            return write_past(request, bytes);
        if (!bytes.empty()) std::memcpy(held_.data() + held_size_, bytes.data(), bytes.size());
        held_size_ += bytes.size();
        return true;
    }

    // For ap_rflush: Apache's buffer is empty afterwards.
    bool flush(request_rec& request);

    // Before anything else passes through the request's filters, such as a sub-request's output. Apache's
    // buffer then holds an unknown amount, so from here on every write goes straight to it, until a flush.
    void hand_over(request_rec& request);

    // Once the handler is done, with the answer that it gives Apache, which passes the end of the response
    // down the filters after it. Nothing is written after this. The request's CGI variables are in place
    // before anything passes that could read them, and before Apache logs the request.
    void finish(request_rec& request, int answer, CgiVariables& variables);

private:
    static constexpr size_t apache_buffer_size = APR_BUCKET_BUFF_SIZE;

    bool write_past(request_rec& request, std::string_view bytes);
    bool write_through(request_rec& request, std::string_view bytes);
    void hand_over_held(request_rec& request);

    std::array<char, apache_buffer_size> held_;
    size_t held_size_ = 0;
    size_t apache_holds_ = 0;         // bytes in Apache's buffer
    bool direct_ = true;              // until the first write finds that Apache would buffer them
    bool apache_has_buffer_ = false;  // once anything has reached Apache's buffer, which made it
};

}  // namespace kiv
