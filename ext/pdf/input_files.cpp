/*
 * Reads a whole regular file into a string through one descriptor, and turns each failed step into
 * a failure text. Type and size are asked of the open descriptor, not of the name, so they
 * describe the very file that is then read.
 */
#include "ext/pdf/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/core/sizes.h"
#include "main/files/access.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

PdfFileContents failed(int error) {
    return {.bytes = std::nullopt, .failure = std::strerror(error)};
}

}  // namespace

PdfFileContents kiv_pdf_read_file(const Path& admitted) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const Descriptor file = kiv_open_admitted(admitted, O_RDONLY | O_NONBLOCK);
    if (!file) return failed(errno);
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return failed(errno);
    if (!S_ISREG(status.st_mode)) return {.bytes = std::nullopt, .failure = "not a regular file"};
    // A size equal to max_size still passes; a larger one ends here, before the buffer is
    // allocated.
    if (static_cast<std::uint64_t>(status.st_size) > max_size) return failed(EFBIG);
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = read_some(file.get(), std::span(bytes).subspan(filled));
        if (count < 0) return failed(errno);
        if (count == 0) break;  // the file shrank while it was read
        filled += static_cast<size_t>(count);
    }
    // Cuts off the zero filling after an early end: of 100 bytes announced and 60 read, 60 remain.
    bytes.resize(filled);
    return {.bytes = std::move(bytes), .failure = {}};
}

}  // namespace kiv
