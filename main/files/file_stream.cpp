// The buffered stream of a plain file.
#include "main/files/file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/c_string.h"
#include "platform/interrupt.h"

namespace kiv {

// "rb+" gives O_RDWR, and "w+" gives O_RDWR with O_CREAT and O_TRUNC. Whatever follows a NUL is
// ignored, so a '+' there has no effect.
std::optional<int> open_flags_of_mode(std::string_view mode) {
    mode = up_to_nul(mode);
    const bool both_ways = mode.find('+') != std::string_view::npos;
    if (mode.starts_with('r')) return both_ways ? O_RDWR : O_RDONLY;
    if (mode.starts_with('w')) return (both_ways ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    if (mode.starts_with('a')) return (both_ways ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    errno = EINVAL;
    return std::nullopt;
}

FileStream::FileStream(Descriptor descriptor, int flags, size_t expected_size)
    : descriptor_(std::move(descriptor)), flags_(flags), expected_size_(expected_size) {
    // A write-only appending stream starts at the end, so position() gives the file's size before
    // the first write. With "a+" the descriptor stays at the start for reading.
    if ((flags & O_APPEND) != 0 && (flags & O_ACCMODE) == O_WRONLY) lseek(descriptor_.get(), 0, SEEK_END);
}

FileStream::~FileStream() {
    // The descriptor is a member and is still open here, since members are destroyed after this
    // body. After close() nothing is pending and this writes nothing.
    write_pending();
}

size_t FileStream::read_unbuffered(std::span<char> buffer) {
    // A file such as /dev/zero never ends by itself.
    if (at_end_ || vorn_interrupt_requested != 0) return 0;
    // Reading and writing share one file offset, so held bytes must reach the file before the read
    // moves it.
    write_pending();
    const ssize_t count = read_some(descriptor(), buffer);
    read_failed_ = count < 0;
    // A descriptor that fails for good has ended too, or `while (!feof($file))` would never stop.
    at_end_ = count == 0 || (count < 0 && errno != EAGAIN && errno != EBADF);
    return std::max<ssize_t>(count, 0);
}

// False when there is nothing to read.
bool FileStream::fill_read_buffer() {
    if (!unread_.empty()) return true;
    if (!read_buffer_) read_buffer_ = std::make_unique_for_overwrite<char[]>(default_buffer_size);
    // With buffering off a single byte is fetched, so the descriptor never runs ahead of the
    // script.
    const size_t wanted = buffer_size_ == 0 ? 1 : default_buffer_size;
    unread_ = {read_buffer_.get(), read_unbuffered({read_buffer_.get(), wanted})};
    return !unread_.empty();
}

// Moves the descriptor back to where the script believes it is. A pipe keeps the bytes instead.
void FileStream::give_back_unread() {
    if (!unread_.empty() && lseek(descriptor(), -static_cast<off_t>(unread_.size()), SEEK_CUR) != -1)
        unread_ = {};
}

bool FileStream::write_pending() {
    const bool complete = write_all(descriptor(), pending_) == pending_.size();
    // The bytes are dropped even after a failure, so a later call does not write part of them
    // twice. lost_bytes_ keeps the failure until confirm_writes reports it.
    pending_.clear();
    lost_bytes_ |= !complete;
    return complete;
}

// For the calls whose result speaks of writing. Each loss is reported once.
bool FileStream::confirm_writes() {
    write_pending();
    return !std::exchange(lost_bytes_, false);
}

size_t FileStream::read(std::span<char> buffer) {
    std::span<char> room = buffer;
    while (!room.empty()) {
        size_t count = 0;
        // A large request skips the buffer and goes straight into the caller's memory. With 100
        // bytes unread, a request for 20000 first copies those 100 and then reads up to 19900
        // directly.
        if (unread_.empty() && room.size() >= std::min(buffer_size_, default_buffer_size)) {
            count = read_unbuffered(room);
        } else if (fill_read_buffer()) {
            count = unread_.copy(room.data(), room.size());
            unread_.remove_prefix(count);
        }
        // Zero means the end, an interrupt or a failed read; the caller gets what has arrived so
        // far.
        if (count == 0) break;
        room = room.subspan(count);
    }
    return buffer.size() - room.size();
}

std::optional<char> FileStream::read_byte() {
    if (!fill_read_buffer()) return std::nullopt;
    const char byte = unread_.front();
    unread_.remove_prefix(1);
    return byte;
}

// Takes at most length - 1 bytes and keeps the newline. With length 5, "abcdef\n" comes back as
// "abcd" and then "ef\n". A length of 0 or 1 gives none without reading.
std::optional<String> FileStream::read_line(size_t length) {
    String line;
    while (line.size() + 1 < length && fill_read_buffer()) {
        std::string_view piece = unread_.substr(0, length - 1 - line.size());
        const size_t newline = piece.find('\n');
        if (newline != std::string_view::npos) piece = piece.substr(0, newline + 1);
        line += piece;
        unread_.remove_prefix(piece.size());
        if (newline != std::string_view::npos) break;
    }
    if (line.empty()) return std::nullopt;
    return line;
}

// A file that still has the size it was opened with takes a single read.
String FileStream::read_rest() {
    // The limit on the size also keeps the + 1 below from overflowing.
    if (expected_size_ == 0 || expected_size_ >= max_size || !unread_.empty()) return Stream::read_rest();
    // The extra byte shows whether the file has grown. With 100 expected, 101 are asked for:
    // exactly 100 back means the end, and any other count leaves the rest to the general loop
    // unless the end was already met.
    String bytes = String::uninitialized(expected_size_ + 1);
    bytes.truncate(read_unbuffered(bytes.writable()));
    if (bytes.size() == expected_size_) at_end_ = true;
    if (!at_end_) bytes += Stream::read_rest();
    return bytes;
}

std::ptrdiff_t FileStream::write(std::string_view bytes) {
    if ((flags_ & O_ACCMODE) == O_RDONLY) return 0;
    // The script's position lies before the unread bytes, so the descriptor must go back there or
    // the write would land too far on.
    give_back_unread();
    // With 8000 bytes held and the default 8192, a write of 300 first empties the buffer and is
    // then held itself. A loss from earlier makes this call return 0 with none of its own bytes
    // taken.
    if (pending_.size() + bytes.size() > buffer_size_ && !confirm_writes()) return 0;
    if (bytes.size() >= buffer_size_) {
        // A write that exactly fills an empty buffer skips the test above, so an earlier loss has
        // to be asked for here too.
        return confirm_writes() ? static_cast<std::ptrdiff_t>(write_all(descriptor(), bytes)) : 0;
    }
    pending_ += bytes;
    return std::ssize(bytes);
}

bool FileStream::flush() {
    give_back_unread();
    return confirm_writes();
}

void FileStream::synchronize() {
    give_back_unread();
    write_pending();
}

bool FileStream::seek(std::int64_t offset, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
    // The descriptor is ahead of the script by the unread bytes. After a buffer of 8192 of which
    // 100 were taken, 8092 are unread, so a move of 50 becomes -8042 and ends at 150.
    if (whence == SEEK_CUR) offset -= std::ssize(unread_);
    if (!write_pending() || lseek(descriptor(), offset, whence) == -1) return false;
    unread_ = {};
    at_end_ = false;
    return true;
}

void FileStream::rewind() {
    seek(0, SEEK_SET);
    // Clears the end mark even if the seek failed, as it does on a pipe.
    at_end_ = false;
}

std::optional<std::int64_t> FileStream::position() {
    // Held bytes of an appending stream will land at the end of the file, wherever reading has
    // left the descriptor, so the count starts there.
    const bool appending = (flags_ & O_APPEND) != 0 && !pending_.empty();
    const off_t offset = lseek(descriptor(), 0, appending ? SEEK_END : SEEK_CUR);
    if (offset == -1) return std::nullopt;
    return offset - std::ssize(unread_) + std::ssize(pending_);
}

bool FileStream::set_buffer_size(size_t size) {
    constexpr size_t largest_buffer_size = size_t{16} << 20;
    buffer_size_ = std::min(size, largest_buffer_size);
    // Emptying the buffer now keeps held bytes from exceeding a smaller new size.
    return flush();
}

bool FileStream::close() {
    const bool written = confirm_writes();
    // The descriptor is closed first in this expression, so that it is released even when the
    // writes have failed.
    return descriptor_.close() && written;
}

}  // namespace kiv
