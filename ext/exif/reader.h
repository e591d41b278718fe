// Reading the EXIF data of a JPEG or TIFF file into an ExifImageInfo.
//
// Every offset, count and length in the file is hostile. Sums and products of them are formed in 64 bits and
// tested against the bytes at hand before anything is allocated or indexed; a failed test costs the entry,
// the directory or the thumbnail, with a warning, and the reading goes on. Only a broken JPEG segment
// structure ends the read, and a TIFF file too short for its directories ends the script.
#pragma once

#include "ext/exif/image_info.h"
#include "main/files/file_stream.h"
#include "platform/path.h"

namespace kiv {

// The stream stands at its start; file_size and read_thumbnail are set. False after a warning.
bool kiv_exif_read_stream(ExifImageInfo& info, FileStream& file);

// Applies the access checks, opens the file and reads it. False after a warning.
bool kiv_exif_read_file(ExifImageInfo& info, const Path& name, bool read_thumbnail);

}  // namespace kiv
