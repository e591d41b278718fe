// The file structure: numbered objects, their offsets, and the classic cross-reference table.
#include "ext/pdf/kit/writer.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "ext/pdf/kit/syntax.h"

namespace kiv {
namespace {

// A document in memory ends up as one script string, so no document may grow past the largest one.
constexpr std::uint64_t largest_document = 0x7fffffff;

}  // namespace

// The sink has to be in place before the header is appended, because append picks its buffer by
// whether a sink exists; in the other order the header would land in memory_ and never reach the
// sink. The header takes 15 bytes, so every object that follows starts at a nonzero offset, which
// finish_file relies on.
void PdfWriter::open(std::unique_ptr<PdfSink> sink) {
    sink_ = std::move(sink);
    // The second line's bytes above 127 tell transfer programs that the file is binary.
    append("%PDF-1.3\n%\xe2\xe3\xcf\xd3\n");
}

// The new slot's index is the object number. Slot 0 exists from the start for the table's free
// entry, so the first call gives 1.
int PdfWriter::reserve() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
}

void PdfWriter::begin_object(int number) {
    // The offset is taken before the object's first byte is appended, as the table must point at
    // the number itself. A number that was never reserved makes at() throw instead of writing
    // outside the vector.
    offsets_.at(static_cast<size_t>(number)) = position_;
    append(std::to_string(number));
    append(" 0 obj\n");
}

void PdfWriter::grow(size_t more) {
    // The check comes before any byte is stored, so a refused append changes neither the buffer
    // nor the position. From position 2147483640, 7 more bytes are accepted and 8 throw.
    if (position_ + more > largest_document) throw PdfFatalError{"The document would exceed 2 GB"};
    // This counts every byte since the header, including those already flushed, so offsets stay
    // right after waiting_ has been emptied.
    position_ += more;
}

void PdfWriter::append(std::string_view bytes) {
    grow(bytes.size());
    (sink_ ? waiting_ : memory_).append(bytes);
}

void PdfWriter::stream_object(int number, std::string_view dictionary, std::string_view data, int level) {
    std::string packed;
    if (level > 0) {
        uLongf size = compressBound(data.size());
        packed.resize(size);
        // Compression runs before begin_object, so a failure here leaves no half-written object
        // behind. On entry size is the room that compressBound asked for, on return the bytes
        // really used.
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), level) != Z_OK) {
            throw PdfFatalError{"Out of memory while compressing a stream"};
        }
        packed.resize(size);
        // From here data views packed, which therefore has to live until the append below.
        data = packed;
    }
    begin_object(number);
    append("<<");
    append(dictionary);
    if (level > 0) append("/Filter/FlateDecode");
    append("/Length ");
    // The length is that of the bytes as stored, after compression, and leaves out the line break
    // before endstream.
    append(std::to_string(data.size()));
    append(">>\nstream\n");
    append(data);
    append("\nendstream\n");
    end_object();
}

void PdfWriter::finish_file(int catalog, int info) {
    for (size_t number = 1; number < offsets_.size(); ++number) {
        if (offsets_[number] == 0)
            throw PdfFatalError{"Object " + std::to_string(number) + " was never written"};
    }
    // Taken before the table is appended, this is the offset of the word xref, which startxref has
    // to name.
    const std::uint64_t table = position_;
    // The count includes entry 0: with three reserved objects the vector holds four slots and the
    // line reads "0 4".
    std::string text = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f\r\n";
    for (size_t number = 1; number < offsets_.size(); ++number) {
        char entry[32];
        // Each entry must be exactly 20 bytes, since readers find an object's entry by
        // multiplication: 10 digits, a space, 5 digits, a space, the letter and two line-end
        // bytes. The size limit keeps every offset within 10 digits.
        std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n\r\n", offsets_[number]);
        text += entry;
    }
    text += "trailer\n<</Size " + std::to_string(offsets_.size()) + "/Root " + std::to_string(catalog) +
            " 0 R/Info " + std::to_string(info) + " 0 R>>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    append(text);
}

void PdfWriter::flush() {
    if (!sink_ || waiting_.empty()) return;
    // The buffer is emptied before the write, so bytes whose write failed are not sent again by a
    // later flush.
    const std::string bytes = std::exchange(waiting_, {});
    if (!sink_->write(bytes)) throw PdfFatalError{"Error writing the output: " + sink_->failure()};
}

void PdfWriter::finish_sink() {
    // Waiting bytes must go out before the sink is told to finish. The finish is still called when
    // nothing was waiting.
    flush();
    if (sink_ && !sink_->finish()) throw PdfFatalError{"Error writing the output: " + sink_->failure()};
}

}  // namespace kiv
