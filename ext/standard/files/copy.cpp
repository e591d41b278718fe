/*
 * Copies one file's bytes over another's, block by block, and turns failures of opening, reading
 * and writing into warnings. The script function first has both paths admitted, then passes each
 * name as given, for the messages, together with its admitted path, for opening. Bytes written
 * before a failure stay in the destination.
 */
#include "ext/standard/files/copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/path_errors.h"
#include "main/files/access.h"

namespace kiv {
namespace {

constexpr size_t block_size = 65536;

Status cannot_read(const Path& name, int error) {
    vorn_report_error(Level::warning, "Unable to open '%s' for reading:  %s", name.shown(),
                      error_text(error));
    return Status::failed;
}

Status cannot_create(const Path& name) {
    vorn_report_error(Level::warning, "Unable to create '%s':  %s", name.shown(), path_error_text(name));
    return Status::failed;
}

Status cannot_write(const Path& name) {
    vorn_report_error(Level::warning, "Unable to write to '%s':  %s", name.shown(), path_error_text(name));
    return Status::failed;
}

}  // namespace

Status kiv_copy_file(CopiedFile source, CopiedFile destination) {
    struct stat from {};
    const Descriptor input = kiv_open_admitted(source.admitted, O_RDONLY);
    if (!input || fstat(input.get(), &from) != 0) return cannot_read(source.name, path_error(source.name));
    // A directory can be opened for reading, so it is turned away here, before the destination is
    // created.
    if (S_ISDIR(from.st_mode)) return cannot_read(source.name, EISDIR);

    // The destination is emptied only once it is known not to be the source.
    struct stat to {};
    Descriptor output = kiv_open_admitted(destination.admitted, O_WRONLY | O_CREAT);
    if (!output || fstat(output.get(), &to) != 0) return cannot_create(destination.name);
    // Device and inode identify the file itself, so a second hard link or a symbolic link to the
    // source is caught too. This failure gives no warning.
    if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) return Status::failed;
    // Only regular files have contents to cut off; a pipe or a terminal is written to as it is.
    if (S_ISREG(to.st_mode) && ftruncate(output.get(), 0) != 0) return cannot_create(destination.name);

    String room = String::uninitialized(block_size);
    const std::span<char> block = room.writable();
    // Zero ends the loop at the end of the input; a negative count enters it and is reported
    // below.
    while (const ssize_t count = read_some(input.get(), block)) {
        vorn_poll_interrupt();
        if (count < 0) return cannot_read(source.name, errno);
        const std::string_view bytes(block.data(), count);
        if (write_all(output.get(), bytes) < bytes.size()) return cannot_write(destination.name);
    }
    // Closing can still report a failed write, so the copy succeeds only after it.
    return output.close() ? Status::ok : cannot_write(destination.name);
}

void fn_copy(Call& call) {
    if (!call.expect_args(2)) return;
    const Path source = call.path(0);
    const Path destination = call.path(1);
    const std::optional<Path> from = kiv_admit_path(source, OwnerCheck::file_or_directory);
    // The destination is not checked once the source has been refused.
    const std::optional<Path> to =
        from ? kiv_admit_path(destination, OwnerCheck::file_or_directory) : std::nullopt;
    call.returns(to && kiv_copy_file({source, *from}, {destination, *to}) == Status::ok);
}

}  // namespace kiv
