// The temporary files of this request's uploads.
#include "main/uploads/uploaded_files.h"

#include <unistd.h>

#include <set>
#include <string>

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

// The transparent comparison lets a path be looked up without building a std::string.
RequestLocal<std::set<std::string, std::less<>>> uploaded_files;

}  // namespace

void kiv_upload_files_begin() {
    // Touching the set is what marks it as used, so kiv_request_has_uploads answers true from here
    // on, even while the set is empty.
    uploaded_files->clear();
}

bool kiv_request_has_uploads() {
    return uploaded_files.if_used() != nullptr;
}

void kiv_upload_file_remember(std::string_view path) {
    uploaded_files->emplace(path);
}

bool kiv_is_uploaded_file(std::string_view path) {
    // The first test keeps a mere question from bringing the set into use.
    return kiv_request_has_uploads() && uploaded_files->contains(path);
}

void kiv_upload_file_forget(std::string_view path) {
    uploaded_files->erase(std::string(path));
}

void kiv_upload_files_delete() {
    if (!kiv_request_has_uploads()) return;
    // The result of unlink is ignored, so one file that cannot be deleted does not keep the
    // others.
    for (const std::string& path : *uploaded_files) unlink(path.c_str());
    uploaded_files->clear();
}

}  // namespace kiv
