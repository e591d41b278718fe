// The buffered stream of a plain file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "main/files/stream.h"
#include "platform/descriptor.h"

namespace kiv {

// The open(2) flags for a script's mode: "r", "w" or "a", with a '+' anywhere behind it. Other letters behind
// the first mean nothing; any other first letter gives none, with errno EINVAL.
std::optional<int> open_flags_of_mode(std::string_view mode);

// Reads and writes may alternate freely.
class FileStream : public Stream {
public:
    // `flags` are those that the descriptor was opened with. The size only saves read_rest some work.
    FileStream(Descriptor descriptor, int flags, size_t expected_size = 0);
    ~FileStream() override;

    const char* type_name() const override { return "file"; }

    size_t read(std::span<char> buffer) override;
    std::optional<char> read_byte() override;
    std::optional<String> read_line(size_t length) override;
    String read_rest() override;
    std::ptrdiff_t write(std::string_view bytes) override;
    bool flush() override;
    bool at_end() override;
    void forget_end() override;
    int descriptor() const override { return number_; }

    bool seek(std::int64_t offset, int whence);
    void rewind();
    std::optional<std::int64_t> position();

    // 0 turns buffering off.
    bool set_buffer_size(size_t size);

    // False when buffered bytes could not be written. Nothing but destruction may follow.
    bool close();

private:
    enum class Direction { none, reading, writing };

    std::FILE* file();
    std::FILE* file_for(Direction direction);

    // The C library's stream takes over the descriptor at its first use; loading a script does without one.
    Descriptor unbuffered_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    int number_;
    int flags_;
    size_t expected_size_;
    Direction direction_ = Direction::none;
};

}  // namespace kiv
