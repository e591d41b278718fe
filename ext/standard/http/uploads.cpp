// Recognising and keeping the files that came with the request.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/module/call.h"
#include "ext/standard/files/copy.h"
#include "ext/standard/http/functions.h"
#include "main/files/access.h"
#include "main/files/temporary_files.h"
#include "main/request/file_creation_mask.h"
#include "main/uploads/uploaded_files.h"

namespace kiv {
namespace {

// Only its owner can read a temporary file; the kept one is like any other that the script creates.
bool rename_into_place(const Path& temporary, const Path& target) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return false;
    // The file has moved even where the file system keeps no modes.
    chmod(target.c_str(), 0666 & ~file_creation_mask());
    return true;
}

// The copy is made beside the target, so that a failure leaves the old file as it was.
bool move_across_file_systems(const Path& source, CopiedFile target) {
    const std::string_view directory = directory_part(target.admitted.view());
    const auto file = kiv_temporary_file_create_in(Path(directory.empty() ? "." : directory), ".upload");
    if (!file) return false;
    const Path copy(file->path);
    const ScopeExit remove_leftover([&] { unlink(copy.c_str()); });
    if (kiv_copy_file({source, source}, {target.name, copy}) != Status::ok) return false;
    if (!rename_into_place(copy, target.admitted)) return false;
    unlink(source.c_str());
    return true;
}

}  // namespace

void fn_is_uploaded_file(Call& call) {
    if (!kiv_request_has_uploads()) return call.returns(false);
    if (call.expect_args(1)) call.returns(kiv_is_uploaded_file(call.string(0)));
}

void fn_move_uploaded_file(Call& call) {
    if (!kiv_request_has_uploads()) return call.returns(false);
    if (!call.expect_args(2)) return;
    const Path source = call.path(0);
    const Path target = call.path(1);
    if (!kiv_is_uploaded_file(source.view())) return call.returns(false);
    const auto admitted = kiv_admit_path(target, OwnerCheck::file_or_directory, LastComponent::unfollowed);
    if (!admitted) return call.returns(false);
    if (!rename_into_place(source, *admitted) &&
        !(errno == EXDEV && move_across_file_systems(source, {target, *admitted}))) {
        return call.fail("Unable to move '%s' to '%s'", source.shown(), target.shown());
    }
    kiv_upload_file_forget(source.view());
    call.returns(true);
}

}  // namespace kiv
