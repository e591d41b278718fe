// Creating, opening, closing and fetching documents, their pages and their information.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ext/pdf/functions.h"
#include "ext/pdf/pdf_object.h"
#include "ext/standard/programs/pipe_stream.h"
#include "main/files/access.h"
#include "main/files/file_stream.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

// The response, through the output of the operation under way.
class ResponseSink final : public PdfSink {
public:
    // The sink is moved into the document of this same owner, so a plain reference is enough; a
    // shared_ptr back to the owner could keep the two alive through each other.
    explicit ResponseSink(PdfObject& owner) : owner_(owner) {}
    bool write(std::string_view bytes) override {
        // The response is looked up at each write rather than stored. With none set, the write
        // fails and is never sent through a null pointer.
        return owner_.response != nullptr && owner_.response->write(bytes);
    }
    std::string failure() const override { return "The response cannot be written"; }

private:
    PdfObject& owner_;
};

// A script's "file" stream, held until the document is closed or deleted, whatever fclose does meanwhile.
class StreamSink final : public PdfSink {
public:
    explicit StreamSink(std::shared_ptr<FileStream> stream) : stream_(std::move(stream)) {}
    // O_RDONLY is 0 and cannot be tested as a bit, so the access mode is masked out and compared.
    // O_WRONLY and O_RDWR both count as writable.
    bool writable() const override { return (fcntl(stream_->descriptor(), F_GETFL) & O_ACCMODE) != O_RDONLY; }
    bool write(std::string_view bytes) override {
        // A short write is a failure too: 60 bytes taken out of 100 gives false. The size is cast
        // to a signed type so that a negative count compares as unequal.
        return checked(stream_->write(bytes) == static_cast<std::ptrdiff_t>(bytes.size()));
    }
    bool finish() override { return checked(stream_->flush()); }
    std::string failure() const override { return failure_; }

private:
    // Must be called straight on the result of the stream operation, since another library call in
    // between could change errno. A later success leaves an earlier failure_ text in place.
    bool checked(bool done) {
        if (!done) failure_ = std::strerror(errno);
        return done;
    }

    std::shared_ptr<FileStream> stream_;
    std::string failure_;
};

// A named file that the document created, closed with the document.
class FileSink final : public PdfSink {
public:
    explicit FileSink(Descriptor file) : file_(std::move(file)) {}

    // A write that takes nothing sets no errno: the disk is taken to be full.
    bool write(std::string_view bytes) override {
        // Cleared first, so that an errno left by some earlier call is not reported as the reason
        // for this write.
        errno = 0;
        if (write_all(file_.get(), bytes) == bytes.size()) return true;
        failure_ = std::strerror(errno != 0 ? errno : ENOSPC);
        return false;
    }
    // Closing is part of the output's success, because the system may report a delayed write error
    // only then. The descriptor is given up here, so no write may follow.
    bool finish() override {
        if (file_.close()) return true;
        failure_ = std::strerror(errno);
        return false;
    }
    std::string failure() const override { return failure_; }

private:
    Descriptor file_;
    std::string failure_;
};

// The settings are made before the object has a resource id. The caller registers it: pdf_new at
// once, pdf_open only when its output has opened.
std::shared_ptr<PdfObject> new_document() {
    auto pdf = std::make_shared<PdfObject>();
    pdf->document->set_parameter("imagewarning", "true");
    pdf->document->set_parameter("binding", "Kiv");
    return pdf;
}

// The named file for the document, created or emptied, or none after a warning. Only a regular file will do:
// opening a FIFO without a reader would wait for ever.
std::optional<Descriptor> create_output(const Path& name, const Path& admitted) {
    // With O_NONBLOCK, such a FIFO makes the open fail with ENXIO instead. O_TRUNC is left out on
    // purpose: nothing may be emptied until fstat has shown what was opened.
    Descriptor file = kiv_open_admitted(admitted, O_WRONLY | O_CREAT | O_NONBLOCK);
    struct stat status {};
    const char* failure = nullptr;
    // Each test relies on the ones before it: fstat needs an open descriptor, and ftruncate, which
    // does the emptying as its condition, is reached only for a regular file. errno is read
    // directly after the call that failed.
    if (!file || fstat(file.get(), &status) != 0)
        failure = std::strerror(errno);  // NOLINT(bugprone-branch-clone): the checks go in this order
    else if (!S_ISREG(status.st_mode))
        failure = "Not a regular file";
    else if (ftruncate(file.get(), 0) != 0)
        failure = std::strerror(errno);
    if (failure == nullptr) return file;
    // The warning shows the name as the script gave it, not the admitted path that was opened.
    vorn_report_error(Level::warning, "Internal PDFlib warning: Cannot create output file '%s': %s",
                      name.shown(), failure);
    return std::nullopt;
}

// Shared by the functions whose key is fixed, so the script passes only the document and the
// value. The outcome of set_info is not examined: the answer is true once pdf_run has returned.
void set_info(Call& call, const char* key) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    // Without a usable document the call ends before the value is read, and no result is set here.
    // The other functions follow the same pattern.
    if (!pdf) return;
    const std::string value = pdf_c_text(call.string(1));
    pdf_run(pdf, [&](PdfDocument& document) { document.set_info(key, value); });
    call.returns(true);
}

}  // namespace

void fn_pdf_new(Call& call) {
    // The document is registered with no output yet; pdf_open_file opens one on it.
    call.returns(vorn_resource_add(new_document()));
}

void fn_pdf_open(Call& call) {
    if (!call.expect_args(0, 1)) return;
    std::unique_ptr<PdfSink> sink;
    std::shared_ptr<PdfObject> pdf = new_document();
    if (call.has(0)) {
        // Pipes are sorted out before the FileStream lookup, and are reported under the FileStream
        // label as the wrong kind of resource.
        if (vorn_resource_find<PipeStream>(call[0]))
            return report_unusable_resource(&call[0], FileStream::resource_label);
        const auto stream = call.resource<FileStream>(0);
        if (!stream) return;
        // The sink needs shared ownership, so the stream is fetched again by its id as a
        // shared_ptr. The cast finds a FileStream because the lookup above has just accepted this
        // id as one.
        sink = std::make_unique<StreamSink>(
            std::dynamic_pointer_cast<FileStream>(vorn_resource_get(stream.id())));
    } else {
        // The reference stays good because this same object is the one that is run and registered
        // below.
        sink = std::make_unique<ResponseSink>(*pdf);
    }
    // pdf_run takes a Resource, but the document has no id yet, so it is wrapped with 0.
    // Registration waits until the output is open, and a failed open therefore returns false and
    // leaves no resource behind.
    const Resource<PdfObject> held(0, pdf);
    const int opened =
        pdf_run(held, [&](PdfDocument& document) { return document.open_output(std::move(sink)); });
    if (opened < 0) return call.returns(false);
    pdf->document->set_parameter("imagewarning", "true");
    pdf->document->set_parameter("binding", "Kiv");
    call.returns(vorn_resource_add(pdf));
}

// No name, or the empty one, keeps the document in memory. A name with a NUL is refused rather than taken for
// the empty one.
void fn_pdf_open_file(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Stays null for a document kept in memory, and open_output is then handed an empty pointer.
    std::unique_ptr<PdfSink> sink;
    if (call.has(1)) {
        const Path name = call.path(1);
        if (name.refused()) return call.returns(false);
        if (!name.empty()) {
            // Admission has to precede create_output, which creates or empties the file: a name
            // that is not admitted must leave the disk untouched.
            const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::file_or_directory);
            if (!admitted) return call.returns(false);
            std::optional<Descriptor> file = create_output(name, *admitted);
            if (!file) return call.returns(false);
            sink = std::make_unique<FileSink>(std::move(*file));
        }
    }
    const int opened =
        pdf_run(pdf, [&](PdfDocument& document) { return document.open_output(std::move(sink)); });
    call.returns(opened >= 0);
}

void fn_pdf_get_buffer(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // The view refers to bytes that the document holds, so they are copied into a String inside
    // the operation, before anything can alter or free them.
    const std::optional<String> bytes = pdf_run(pdf, [&](PdfDocument& document) -> std::optional<String> {
        const std::optional<std::string_view> buffer = document.buffer();
        return buffer ? std::optional<String>(String(*buffer)) : std::nullopt;
    });
    // When the document has no buffer to give, no result is set, which differs from returning an
    // empty string.
    if (bytes) call.returns(*bytes);
}

void fn_pdf_close(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Closes the document but not its resource: the id still works afterwards, for example for
    // pdf_get_buffer or pdf_delete.
    pdf_run(pdf, [](PdfDocument& document) { document.close(); });
    call.returns(true);
}

// Drops the script's reference only: another variable that holds the id keeps the document.
void fn_pdf_delete(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // This is the close of the Resource, not PdfDocument::close, and it does not go through
    // pdf_run.
    pdf.close();
    call.returns(true);
}

void fn_pdf_begin_page(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Arguments are converted here, in order, so that the operation itself works on finished
    // numbers only.
    const float width = pdf_float_argument(call, 1);
    const float height = pdf_float_argument(call, 2);
    pdf_run(pdf, [&](PdfDocument& document) { document.begin_page(width, height); });
    call.returns(true);
}

void fn_pdf_end_page(Call& call) {
    if (!call.expect_args(1)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    pdf_run(pdf, [](PdfDocument& document) { document.end_page(); });
    call.returns(true);
}

void fn_pdf_get_majorversion(Call& call) {
    if (call.expect_args(0)) call.returns(Long{pdf_kit_major_version});
}

void fn_pdf_get_minorversion(Call& call) {
    if (call.expect_args(0)) call.returns(Long{pdf_kit_minor_version});
}

void fn_pdf_set_info(Call& call) {
    if (!call.expect_args(3)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // Unlike the fixed-key functions below, the key comes from the script and is passed on without
    // being compared with a list.
    const std::string key = pdf_c_text(call.string(1));
    const std::string value = pdf_c_text(call.string(2));
    pdf_run(pdf, [&](PdfDocument& document) { document.set_info(key, value); });
    call.returns(true);
}

void fn_pdf_set_info_creator(Call& call) {
    set_info(call, "Creator");
}
void fn_pdf_set_info_title(Call& call) {
    set_info(call, "Title");
}
void fn_pdf_set_info_subject(Call& call) {
    set_info(call, "Subject");
}
void fn_pdf_set_info_author(Call& call) {
    set_info(call, "Author");
}
void fn_pdf_set_info_keywords(Call& call) {
    set_info(call, "Keywords");
}

}  // namespace kiv
