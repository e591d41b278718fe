// Whether each chunk of a PNG file up to its end fits in the file. libpng allocates room for a chunk's data
// from the length that the chunk declares before it reads the data, and fails once the data runs out; where
// libpng is called by another library that does not bound that room, a file whose chunks do not fit is
// refused before the library sees it, which ends the same way without the allocation.
#pragma once

#include <string_view>

namespace kiv {

// True also for data that is not PNG at all, or that ends between chunks: libpng says what is wrong there.
bool kiv_png_chunks_fit(std::string_view data);

}  // namespace kiv
