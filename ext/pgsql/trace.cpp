// The protocol trace of pg_trace: libpq writes to a C stream, whose writes go to the script's file stream.
#include <cstdio>

#include "ext/pgsql/connection.h"

namespace kiv {
namespace {

// Called inside libpq: nothing may leave it, and it reports nothing.
ssize_t write_to_stream(void* cookie, const char* bytes, size_t size) noexcept {
    try {
        const std::ptrdiff_t written = static_cast<DescriptorStream*>(cookie)->write({bytes, size});
        return written < 0 ? -1 : written;
    } catch (...) {
        return -1;
    }
}

}  // namespace

bool PgsqlConnection::trace(std::shared_ptr<DescriptorStream> stream) {
    untrace();
    const cookie_io_functions_t writing{
        .read = nullptr, .write = write_to_stream, .seek = nullptr, .close = nullptr};
    trace_file_.reset(fopencookie(stream.get(), "w", writing));
    if (!trace_file_) return false;
    trace_stream_ = std::move(stream);
    PQtrace(handle(), trace_file_.get());
    return true;
}

// libpq flushes the C stream first, while the file stream is still open.
void PgsqlConnection::untrace() {
    if (!trace_file_) return;
    PQuntrace(handle());
    trace_file_.reset();
    trace_stream_.reset();
}

}  // namespace kiv
