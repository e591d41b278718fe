// A response's writes, gathered here as Apache would gather them in the buffer behind ap_rwrite, and handed
// over only when that buffer would have passed them down the filters. The bytes leave at the same moments,
// and a page of many small writes costs Apache a few calls instead of one for each.
#pragma once

#include <array>
#include <cstring>
#include <string_view>

#include "server/apache.h"

namespace kiv {

// Apache's buffer takes a write only whole: one that does not fit goes down the filters together with all
// that the buffer holds, which leaves it empty. So long as nothing else passes through the request's first
// filter, what this holds and what Apache holds add up to what Apache alone would hold.
class BodyWrites {
public:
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

    // Before anything else passes through the request's filters, such as a sub-request's output or the end of
    // the response. Apache's buffer then holds an unknown amount, so from here on every write goes straight
    // to it, until a flush.
    void hand_over(request_rec& request);

private:
    static constexpr size_t apache_buffer_size = APR_BUCKET_BUFF_SIZE;

    bool write_past(request_rec& request, std::string_view bytes);
    bool write_through(request_rec& request, std::string_view bytes);
    void hand_over_held(request_rec& request);

    std::array<char, apache_buffer_size> held_;
    size_t held_size_ = 0;
    size_t apache_holds_ = 0;  // bytes in Apache's buffer
    bool direct_ = true;       // until the first write shows that Apache buffers them
};

}  // namespace kiv
