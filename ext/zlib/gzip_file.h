// A file in the gzip format, open for reading or for writing. Any other file reads as it is.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "engine/module/library_handle.h"
#include "main/files/open.h"
#include "main/files/stream.h"

namespace kiv {

using GzipHandle = LibraryHandle<gzFile_s, gzclose>;

class GzipFile final : public Stream {
public:
    static constexpr const char* resource_label = "Zlib file";

    explicit GzipFile(GzipHandle file) : file_(std::move(file)) {}

    const char* type_name() const override { return "zlib"; }

    size_t read(std::span<char> buffer) override;
    std::optional<char> read_byte() override;
    std::optional<String> read_line(size_t length) override;
    String read_up_to(size_t count) override;
    std::ptrdiff_t write(std::string_view bytes) override;
    bool flush() override;
    bool at_end() override;

    // Positions count uncompressed bytes; -1 is a failure.
    std::int64_t seek(std::int64_t offset);
    std::int64_t position();
    void rewind();

private:
    bool has_failed();

    GzipHandle file_;
};

// The mode may name a level and a strategy, as in "wb9f". Null, with errno set, on failure and for a network
// URL.
std::shared_ptr<GzipFile> kiv_gz_open_wrapper(const Path& name, const String& mode, bool use_include_path);

}  // namespace kiv
