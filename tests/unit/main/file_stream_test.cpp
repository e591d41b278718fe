// The stream of a plain file against the C library's, over generated runs of calls. The script functions seek
// by 0 before every read and write, so that the two may alternate; the C library's stream is given the same
// seek, and then both must agree on every result and on the bytes that end up in the file.
#include "main/files/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace kiv {
namespace {

constexpr std::array modes{"r", "r+", "w", "w+", "a", "a+"};
// The second line has no newline, so reading by line meets both a newline and the end of the file.
constexpr std::string_view original_content = "xy\nz";

// A temporary directory that lives as long as the object. It cannot be copied, because each copy's
// destructor would remove the same directory.
class Folder {
public:
    Folder() {
        std::string name = (std::filesystem::temp_directory_path() / "kiv-stream-XXXXXX").string();
        // mkdtemp overwrites the X's in the buffer it is given and returns that buffer, hence the
        // mutable local string.
        path_ = mkdtemp(name.data());
    }

    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() { std::filesystem::remove_all(path_); }

    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string content_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Every run uses the same two paths, so truncating here keeps one run's bytes out of the next.
void fill(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original_content;
}

// Runs the same calls on both streams and writes what each returns, one line a call.
class Comparison {
public:
    // Both files get the same content before either stream is opened, since modes such as "w"
    // empty the file and "a" writes after what is there. The flags for the second stream are
    // derived from the same mode string that fopen receives.
    Comparison(const Folder& folder, const char* mode)
        : library_path_(folder.file("library")), own_path_(folder.file("own")) {
        fill(library_path_);
        fill(own_path_);
        library_ = std::fopen(library_path_.c_str(), mode);
        const int flags = open_flags_of_mode(mode).value();
        own_.emplace(Descriptor(open(own_path_.c_str(), flags | O_CLOEXEC, 0666)), flags);
    }

    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;
    ~Comparison() { close(); }

    // The C library requires a positioning call between reading and writing on one stream. That
    // seek also clears its end-of-file flag, which forget_end matches on the other side. A
    // negative result is logged as 0, because fwrite reports a failed write as a count of 0.
    void write(const std::string& bytes) {
        std::fseek(library_, 0, SEEK_CUR);
        library_log_ << "write " << std::fwrite(bytes.data(), 1, bytes.size(), library_) << '\n';
        own_->forget_end();
        own_log_ << "write " << std::max<std::ptrdiff_t>(own_->write(bytes), 0) << '\n';
    }

    void read(size_t count) {
        std::string bytes(count, '\0');
        std::fseek(library_, 0, SEEK_CUR);
        bytes.resize(std::fread(bytes.data(), 1, count, library_));
        library_log_ << "read '" << bytes << "'\n";
        // The buffer was cut to what the library read, so it must grow back before the second
        // read: asking for 6 bytes of the original content leaves only 4.
        bytes.assign(count, '\0');
        own_->forget_end();
        bytes.resize(own_->read(bytes));
        own_log_ << "read '" << bytes << "'\n";
    }

    // The C library's line cannot show what follows a NUL, so neither side shows it.
    void read_line(int length) {
        // fgets stores at most length - 1 characters and a NUL, so a length of 6 takes up to 5
        // characters.
        std::string line(length, '\0');
        std::fseek(library_, 0, SEEK_CUR);
        const bool found = std::fgets(line.data(), length, library_) != nullptr;
        library_log_ << "line " << (found ? "'" + std::string(line.c_str()) + "'" : "none") << '\n';
        own_->forget_end();
        const std::optional<String> own_line = own_->read_line(length);
        own_log_ << "line " << (own_line ? "'" + std::string(own_line->up_to_nul()) + "'" : "none") << '\n';
    }

    void read_byte() {
        std::fseek(library_, 0, SEEK_CUR);
        const int byte = std::fgetc(library_);
        library_log_ << "byte "
                     << (byte == EOF ? std::string("none") : std::string(1, static_cast<char>(byte))) << '\n';
        own_->forget_end();
        const std::optional<char> own_byte = own_->read_byte();
        own_log_ << "byte " << (own_byte ? std::string(1, *own_byte) : std::string("none")) << '\n';
    }

    // Failures are compared as well: an offset of -3 from the start must give -1 on both sides.
    void seek(long offset, int whence) {
        library_log_ << "seek " << std::fseek(library_, offset, whence) << '\n';
        own_log_ << "seek " << (own_->seek(offset, whence) ? 0 : -1) << '\n';
    }

    void tell() {
        library_log_ << "tell " << std::ftell(library_) << '\n';
        own_log_ << "tell " << own_->position().value_or(-1) << '\n';
    }

    // No seek comes first here, as it would clear the flag that an earlier read may have set.
    void test_end() {
        library_log_ << "end " << (std::feof(library_) != 0) << '\n';
        own_log_ << "end " << own_->at_end() << '\n';
    }

    // Neither call returns anything to log; a difference shows in the results of later calls.
    void rewind() {
        std::rewind(library_);  // NOLINT(bugprone-unsafe-functions): the C library's own, to compare with
        own_->rewind();
    }

    // ftruncate works on the descriptor, beneath the stream's buffer, so buffered writes must
    // reach the file first. It leaves the file position alone, and in mode "r" it fails with -1.
    void truncate(off_t size) {
        std::fflush(library_);
        library_log_ << "truncate " << ftruncate(fileno(library_), size) << '\n';
        own_->synchronize();
        own_log_ << "truncate " << ftruncate(own_->descriptor(), size) << '\n';
    }

    // Closes both, and adds the bytes of each file.
    void close() {
        // Runner closes the streams and the destructor calls this again; the null pointer makes
        // the second call do nothing. Both streams are closed before the files are read back, so
        // that buffered bytes are included.
        if (library_ == nullptr) return;
        std::fclose(std::exchange(library_, nullptr));
        own_->close();
        own_.reset();
        library_log_ << "file '" << content_of(library_path_) << "'\n";
        own_log_ << "file '" << content_of(own_path_) << "'\n";
    }

    std::string library_log() const { return library_log_.str(); }
    std::string own_log() const { return own_log_.str(); }

private:
    std::string library_path_;
    std::string own_path_;
    std::FILE* library_ = nullptr;
    std::optional<FileStream> own_;
    std::ostringstream library_log_;
    std::ostringstream own_log_;
};

// Draws every choice from one seeded generator, so the seed printed with a failure is enough to
// repeat its run.
class Runner {
public:
    explicit Runner(unsigned seed) : random_(seed) {}

    void run(Comparison& streams) {
        const int calls = number(1, 25);
        for (int call = 0; call < calls; ++call) run_one(streams);
        streams.close();
    }

    int number(int least, int most) { return std::uniform_int_distribution<int>(least, most)(random_); }

private:
    // One of the four characters is a newline, so lines are short and read_line stops now at a
    // newline, now at its length limit.
    std::string text(size_t length) {
        std::string bytes;
        while (bytes.size() < length) bytes += "ab\nc"[number(0, 3)];
        return bytes;
    }

    void run_one(Comparison& streams) {
        // Both bounds of number are inclusive: 0 to 10 gives eleven equally likely calls, with 10
        // going to the default. Reads and writes come in two scales, a few bytes that can stay
        // inside a buffer and up to 30000 that can outrun one of, say, 4096.
        switch (number(0, 10)) {
            case 0: return streams.write(text(number(1, 6)));
            case 1: return streams.write(text(number(1, 30000)));
            case 2: return streams.read(number(1, 6));
            case 3: return streams.read(number(1, 30000));
            case 4: return streams.read_line(number(2, 6));
            case 5: return streams.read_byte();
            case 6:
                return streams.seek(number(-3, 8), std::array{SEEK_SET, SEEK_CUR, SEEK_END}[number(0, 2)]);
            case 7: return streams.tell();
            case 8: return streams.test_end();
            case 9: return streams.rewind();
            // Against the original 4 bytes, a size of 2 leaves "xy" and a size of 6 adds two NULs.
            default: return streams.truncate(number(0, 6));
        }
    }

    std::mt19937 random_;
};

// Each seed picks a mode and then a run of 1 to 25 calls. The logs are compared after the run has
// closed both streams, so they end with the files' bytes, and the first mismatch stops the test.
TEST(FileStream, AgreesWithTheLibrarysStreamsOnEveryRunOfCalls) {
    const Folder folder;
    for (unsigned seed = 0; seed < 2000; ++seed) {
        Runner runner(seed);
        const char* mode = modes[runner.number(0, static_cast<int>(modes.size()) - 1)];
        Comparison streams(folder, mode);
        runner.run(streams);
        ASSERT_EQ(streams.own_log(), streams.library_log()) << "mode " << mode << ", seed " << seed;
    }
}

}  // namespace
}  // namespace kiv
