#include "main/output/library_output.h"

#include <utility>

#include "main/output/output.h"

namespace kiv {

// A library that wrote nothing leaves the response as it was, headers included, as it would writing directly.
void LibraryOutput::send() {
    const String bytes = std::exchange(bytes_, String());
    if (!bytes.empty()) kiv_output_write(bytes);
}

}  // namespace kiv
