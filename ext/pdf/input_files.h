// The files that the pdf functions read: images, CCITT data and attachments.
#pragma once

#include <optional>
#include <string>

#include "platform/path.h"

namespace kiv {

// The bytes of a file, or the reason why there are none, in words for the kit's warning.
struct PdfFileContents {
    std::optional<std::string> bytes;
    std::string failure;
};

// Reads a name that kiv_admit_path gave. Only a regular file is read, and no more of it than its size, so
// that a FIFO or a device can neither hang the request nor fill its memory.
PdfFileContents kiv_pdf_read_file(const Path& admitted);

}  // namespace kiv
