#include "ext/zlib/gzip_file.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/core/bailout.h"
#include "main/files/file_stream.h"

namespace kiv {
namespace {

std::shared_ptr<GzipFile> failure(int error) {
    errno = error;
    return nullptr;
}

// The library closes the descriptor that it is given, so it gets one of its own.
std::shared_ptr<GzipFile> take_over(OpenedStream opened, const char* mode) {
    if (!opened) return failure(opened.error);
    if (dynamic_cast<FileStream*>(opened.stream.get()) == nullptr) {
        opened.stream.reset();
        return failure(EINVAL);
    }
    Descriptor duplicate(fcntl(opened->descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!duplicate) return nullptr;
    GzipHandle file(gzdopen(duplicate.get(), mode));
    if (!file) return failure(EINVAL);
    duplicate.release();
    return std::make_shared<GzipFile>(std::move(file));
}

}  // namespace

std::shared_ptr<GzipFile> kiv_gz_open_wrapper(const Path& name, const String& mode, bool use_include_path) {
    // The library would refuse this too, but only after "w+" had emptied the file.
    if (mode.up_to_nul().find('+') != std::string_view::npos) return failure(EINVAL);
    const OpenOptions options{.use_include_path = use_include_path, .enforce_safe_mode = true};
    return take_over(kiv_open_with_wrappers(name, mode.up_to_nul(), options), mode.c_str());
}

// A bomb inflates to any length, so the library gets bounded pieces, and none once the server's time-out has
// asked for an interrupt, as a file does.
size_t GzipFile::read(std::span<char> buffer) {
    constexpr size_t largest_piece = size_t{16} << 20;
    size_t done = 0;
    while (done < buffer.size() && vorn_interrupt_requested == 0) {
        const size_t wanted = std::min(largest_piece, buffer.size() - done);
        const size_t arrived = gzfread(buffer.data() + done, 1, wanted, file_.get());
        done += arrived;
        if (arrived < wanted) break;
    }
    return done;
}

std::optional<char> GzipFile::read_byte() {
    const int byte = gzgetc(file_.get());
    if (byte < 0) return std::nullopt;
    return static_cast<char>(byte);
}

// In pieces, so that a huge length costs nothing. A piece may hold NULs, so only the position tells its size.
std::optional<String> GzipFile::read_line(size_t length) {
    std::array<char, 4096> piece;
    String line;
    while (line.size() + 1 < length && !line.view().ends_with('\n')) {
        vorn_poll_interrupt();
        const std::int64_t start = position();
        const size_t room = std::min(piece.size(), length - line.size());
        if (gzgets(file_.get(), piece.data(), static_cast<int>(room)) == nullptr) break;
        line.append({piece.data(), static_cast<size_t>(position() - start)});
    }
    if (line.empty() || has_failed()) return std::nullopt;
    return line;
}

String GzipFile::read_up_to(size_t count) {
    String bytes = Stream::read_up_to(count);
    return has_failed() ? String() : std::move(bytes);
}

// A file that is merely cut short gives what it holds.
bool GzipFile::has_failed() {
    int status = Z_OK;
    gzerror(file_.get(), &status);
    return status != Z_OK && status != Z_BUF_ERROR;
}

// Deflating is slow, so the library gets bounded pieces with a poll in between.
std::ptrdiff_t GzipFile::write(std::string_view bytes) {
    constexpr size_t largest_piece = size_t{1} << 20;
    std::ptrdiff_t done = 0;
    do {
        const std::string_view piece = bytes.substr(0, largest_piece);
        bytes.remove_prefix(piece.size());
        const int written = gzwrite(file_.get(), piece.data(), static_cast<unsigned>(piece.size()));
        if (written <= 0) return done == 0 ? written : done;
        done += written;
        if (!bytes.empty()) vorn_poll_interrupt();
    } while (!bytes.empty());
    return done;
}

bool GzipFile::flush() {
    return gzflush(file_.get(), Z_SYNC_FLUSH) == Z_OK;
}

bool GzipFile::at_end() {
    return gzeof(file_.get()) != 0;
}

// The library would fill a long gap in a file that is being written at one go, which no time-out can stop.
std::int64_t GzipFile::seek(std::int64_t offset) {
    static constexpr std::array<char, 4096> zeros{};
    while (offset - position() > std::ssize(zeros) && write({zeros.data(), zeros.size()}) > 0)
        vorn_poll_interrupt();
    return gzseek(file_.get(), offset, SEEK_SET);
}

std::int64_t GzipFile::position() {
    return gztell(file_.get());
}

void GzipFile::rewind() {
    gzrewind(file_.get());
}

}  // namespace kiv
