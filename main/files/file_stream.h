// The buffered stream of a plain file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "main/files/stream.h"
#include "platform/descriptor.h"

namespace kiv {

// The open(2) flags for a script's mode: "r", "w" or "a", with a '+' anywhere behind it. Other letters behind
// the first mean nothing; any other first letter gives none, with errno EINVAL.
std::optional<int> open_flags_of_mode(std::string_view mode);

// Behaves as the C library's streams do, except that reads and writes may alternate freely and that a stray
// signal cuts neither short.
class FileStream : public DescriptorStream {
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
    bool at_end() override { return at_end_; }
    bool read_failed() const override { return read_failed_; }
    void forget_end() override { at_end_ = false; }
    int descriptor() const override { return descriptor_.get(); }
    bool finish_writing() override { return confirm_writes(); }

    // Brings the descriptor up to date like `flush`, but leaves a failure for `flush` or closing to report.
    void synchronize();

    bool seek(std::int64_t offset, int whence);
    void rewind();
    std::optional<std::int64_t> position();

    // 0 turns buffering off.
    bool set_buffer_size(size_t size);

    // False when buffered bytes could not be written. Nothing but destruction may follow.
    bool close();

private:
    static constexpr size_t default_buffer_size = 8192;

    size_t read_unbuffered(std::span<char> buffer);
    bool fill_read_buffer();
    void give_back_unread();
    bool write_pending();
    bool confirm_writes();

    Descriptor descriptor_;
    int flags_;
    size_t expected_size_;
    size_t buffer_size_ = default_buffer_size;
    std::unique_ptr<char[]> read_buffer_;  // made at its first use
    std::string_view unread_;              // within read_buffer_
    std::string pending_;                  // written by the script, but not yet to the descriptor
    bool at_end_ = false;
    bool read_failed_ = false;
    bool lost_bytes_ = false;  // writing `pending_` has failed, and the script has not been told
};

}  // namespace kiv
