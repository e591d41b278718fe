// The temporary files of this request's uploads. Those still listed when the request ends are deleted.
#pragma once

#include <string_view>

namespace kiv {

// A request has uploads, if perhaps no file, from the moment that a multipart body is read.
void kiv_upload_files_begin();
bool kiv_request_has_uploads();

void kiv_upload_file_remember(std::string_view path);
bool kiv_is_uploaded_file(std::string_view path);

// For a file that the script has moved.
void kiv_upload_file_forget(std::string_view path);

// Allocates nothing, so that it can run when memory has run out.
void kiv_upload_files_delete();

}  // namespace kiv
