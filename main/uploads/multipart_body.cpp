// The handler of "multipart/form-data" bodies.
#include "main/uploads/multipart_body.h"

#include <unistd.h>

#include "engine/core/ascii.h"
#include "engine/core/errors.h"
#include "engine/value/number_text.h"
#include "main/core_settings.h"
#include "main/files/temporary_files.h"
#include "main/request/request_arrays.h"
#include "main/server_api/request_body.h"
#include "main/uploads/content_disposition.h"
#include "main/uploads/form_variables.h"
#include "main/uploads/multipart_reader.h"
#include "main/uploads/uploaded_files.h"
#include "platform/path_resolver.h"

namespace kiv {
namespace {

constexpr size_t npos = std::string_view::npos;

// None after a warning. An unquoted boundary ends at a ',' but not at a ';'.
std::optional<std::string_view> boundary_of(std::string_view content_type) {
    // If "boundary" is absent, the inner find gives npos, and a search from there finds nothing
    // either. So one test covers both a missing word and a missing '='.
    const size_t equals = content_type.find('=', content_type.find("boundary"));
    if (equals == npos) {
        vorn_report_error(Level::warning, "Missing boundary in multipart/form-data POST data");
        return std::nullopt;
    }
    const std::string_view value = content_type.substr(equals + 1);
    if (!value.starts_with('"')) return value.substr(0, value.find(','));
    const size_t closing = value.find('"', 1);
    if (closing == npos) {
        vorn_report_error(Level::warning, "Invalid boundary in multipart/form-data POST data");
        return std::nullopt;
    }
    // `closing` counts from the opening quote, so closing - 1 is the length between the quotes.
    // For "ab" in quotes, closing is 3 and the length 2.
    return value.substr(1, closing - 1);
}

// The first header of that name wins, whatever its case. A missing one reads as an empty text.
std::string_view header_value(const std::vector<PartHeader>& headers, std::string_view name) {
    for (const PartHeader& header : headers) {
        if (ascii::equal_nocase(header.name, name)) return header.value;
    }
    return "";
}

// The file is listed at once, so that it is deleted however the request ends. Its name is absolute, because
// the script will run in another directory.
std::optional<TemporaryFile> create_upload_file() {
    std::optional<TemporaryFile> file = kiv_temporary_file_open(Path(core_settings->upload_tmp_dir), "kiv");
    if (!file) return std::nullopt;
    // If the path cannot be expanded, the relative one is kept. This has to come before the file
    // is remembered, since the list is searched by the exact text of the path.
    if (!file->path.starts_with('/')) file->path = kiv_expand_path(Path(file->path)).value_or(file->path);
    kiv_upload_file_remember(file->path);
    return file;
}

// Also takes the path off the list, so the end of the request does not try to delete it again.
void delete_upload_file(const TemporaryFile& file) {
    unlink(file.path.c_str());
    kiv_upload_file_forget(file.path);
}

// A part that no boundary closes was cut short, and is dropped.
class MultipartForm {
public:
    // The array of files is created here, so it exists even when the body holds no upload.
    MultipartForm(std::string_view boundary, Array& post)
        : reader_(boundary), variables_(post, kiv_request_array_create(RequestArray::files)) {}

    void read() {
        // A part may be left unread, as the next call skips lines until the following boundary. A
        // failed part ends the whole body, while what was registered before it stays.
        while (const std::optional<std::vector<PartHeader>> headers = reader_.next_part()) {
            if (read_part(*headers) != Status::ok) return;
        }
    }

private:
    Status read_part(const std::vector<PartHeader>& headers) {
        const auto [name, file_name] =
            parse_content_disposition(header_value(headers, "Content-Disposition"));
        if (!file_name) {
            // A part with neither a name nor a file name is passed over.
            if (name) read_field(*name);
            return Status::ok;
        }
        if (!core_settings->file_uploads) return Status::ok;
        if (!name) {
            vorn_report_error(Level::warning, "File Upload Mime headers garbled");
            return Status::failed;
        }
        if (!is_upload_field_name(*name)) return Status::ok;
        return read_upload({*name, *file_name}, header_value(headers, "Content-Type"));
    }

    void read_field(std::string_view name) {
        String value;
        // The block points into the reader's buffer and is valid only until the next read, so it
        // is appended before the loop asks for another.
        for (std::string_view block = reader_.read_block(); !block.empty(); block = reader_.read_block()) {
            value += block;
        }
        if (!reader_.finish_part()) return;
        // The limit binds only the uploads that come after this field in the body. It is read
        // before the next line moves the value away, and the field is registered like any other.
        if (name == "MAX_FILE_SIZE") form_limit_ = read_long(value).value;
        variables_.add_field(name, std::move(value));
    }

    Status read_upload(Upload upload, std::string_view content_type) {
        // The form was sent with no file chosen. No temporary file is made, and the entry carries
        // an empty temporary name and the size 0.
        if (upload.client_file_name.empty()) {
            upload.error = UploadError::no_file;
            if (reader_.finish_part()) variables_.add_upload(upload);
            return Status::ok;
        }
        std::optional<TemporaryFile> file = create_upload_file();
        if (!file) {
            vorn_report_error(Level::warning, "File upload error - unable to create a temporary file");
            return Status::failed;
        }

        upload.error = store(upload, file->descriptor);
        // Runs after a failed store as well, to skip the rest of the file and learn whether a
        // boundary closed the part.
        const bool complete = reader_.finish_part();
        if (complete && upload.error == UploadError::none) {
            upload.temporary_name = file->path;
            // Parameters are cut off: "text/plain; charset=x" becomes "text/plain". After an error
            // the type stays empty.
            upload.content_type = content_type.substr(0, content_type.find(';'));
        } else {
            upload.size = 0;
            delete_upload_file(*file);
        }
        // A rejected file is still registered, with its error, no temporary name and the size 0. A
        // part that was cut short leaves no variable at all.
        if (complete) variables_.add_upload(upload);
        return Status::ok;
    }

    UploadError store(Upload& upload, Descriptor& file) {
        for (std::string_view block = reader_.read_block(); !block.empty(); block = reader_.read_block()) {
            // Tested before the write, so the current block is not counted yet. With blocks of
            // 5119 bytes and a limit of 6000, a file of 10238 bytes passes, for its second block
            // is judged at 5119. One byte more brings a third block, judged at 10238, and the file
            // is refused.
            if (const UploadError error = check_limits(upload); error != UploadError::none) return error;
            const size_t written = write_all(file.get(), block);
            if (written < block.size()) {
                vorn_report_error(Level::warning, "Only %zu bytes were written, expected to write %zu",
                                  written, block.size());
                return UploadError::not_written;
            }
            upload.size = clamp_to_long(std::int64_t{upload.size} + std::ssize(block));
        }
        // A write error may show up only on closing, so a failed close counts as a file not
        // written.
        return file.close() ? UploadError::none : UploadError::not_written;
    }

    // Judges the bytes written so far, so a file passes when it crosses a limit within its last block.
    UploadError check_limits(const Upload& upload) const {
        const auto exceeds = [&](const char* limit_name, Long limit) {
            // A size equal to the limit still passes.
            if (upload.size <= limit) return false;
            vorn_report_error(Level::warning, "%s of %d bytes exceeded - file [%s=%s] not saved", limit_name,
                              limit, upload.field_name.c_str(), upload.client_file_name.c_str());
            return true;
        };
        if (exceeds("upload_max_filesize", core_settings->upload_max_filesize)) {
            return UploadError::above_configured_limit;
        }
        // Zero means that the form set no limit. When both limits are exceeded, the configured one
        // is reported.
        if (form_limit_ != 0 && exceeds("MAX_FILE_SIZE", form_limit_)) return UploadError::above_form_limit;
        return UploadError::none;
    }

    MultipartReader reader_;
    FormVariables variables_;
    Long form_limit_ = 0;
};

}  // namespace

void kiv_multipart_body_handler(std::string_view content_type, Array& post) {
    // Each of these checks returns before kiv_upload_files_begin, so a refused body does not count
    // as a request with uploads.
    if (!kiv_post_check_content_length()) return;
    const std::optional<std::string_view> boundary = boundary_of(content_type);
    if (!boundary) return;
    kiv_upload_files_begin();
    // The boundary is a view into `content_type`, but the reader copies it into its delimiter.
    MultipartForm(*boundary, post).read();
}

}  // namespace kiv
