// The file structure: numbered objects, their offsets, and the classic cross-reference table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Where a document's bytes go. `write` gets every byte once, in order.
class PdfSink {
public:
    virtual ~PdfSink() = default;
    virtual bool writable() const { return true; }
    virtual bool write(std::string_view bytes) = 0;
    virtual bool finish() { return true; }
    virtual std::string failure() const = 0;  // the system's error text after a failed write or finish
};

class PdfWriter {
public:
    // Without a sink the document stays in memory.
    void open(std::unique_ptr<PdfSink> sink);
    bool in_memory() const { return !sink_; }
    std::string_view memory() const { return memory_; }

    // Object numbers are handed out in order and each one is written exactly once, so that the table has no
    // free entry but the first.
    int reserve();
    void begin_object(int number);
    void end_object() { append("endobj\n"); }
    void append(std::string_view bytes);

    // A stream object, compressed unless `level` is 0. `dictionary` holds the entries besides /Length.
    void stream_object(int number, std::string_view dictionary, std::string_view data, int level);

    // The table, the trailer and the end; throws if an object was reserved but never written.
    void finish_file(int catalog, int info);

    // Hands what waits to the sink; throws with the system's error text when it fails.
    void flush();
    void finish_sink();

    // Frees the sink without writing, as deleting an unfinished document does.
    void drop() { sink_.reset(); }

private:
    void grow(size_t more);

    std::unique_ptr<PdfSink> sink_;
    std::string waiting_;  // for the sink, or the whole document in memory
    std::string memory_;
    std::uint64_t position_ = 0;
    std::vector<std::uint64_t> offsets_{0};  // by object number; 0 until written
};

}  // namespace kiv
