// Compressed responses: through ob_gzhandler, or without the script's help.
#pragma once

#include "engine/core/types.h"

namespace kiv {

// Opens a buffering level that compresses the rest of the response. Does nothing for a client that accepts
// neither coding.
void kiv_zlib_output_compression_start(Long chunk_size);

}  // namespace kiv
