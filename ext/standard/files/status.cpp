#include "ext/standard/files/status.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>

#include "engine/core/unit_state.h"
#include "engine/module/call.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/path_errors.h"
#include "main/files/access.h"
#include "main/files/stream.h"

namespace kiv {
namespace {

// A status in a script's integers. Identities keep their low bits and are never negative; quantities
// saturate.
struct FileStatus {
    Long device, inode, mode, links, owner, group, special_device, size, accessed, modified, changed;

    explicit FileStatus(const struct stat& status)
        : device(static_cast<Long>(status.st_dev & long_max)),
          inode(static_cast<Long>(status.st_ino & long_max)),
          mode(static_cast<Long>(status.st_mode)),
          links(static_cast<Long>(status.st_nlink)),
          owner(static_cast<Long>(status.st_uid)),
          group(static_cast<Long>(status.st_gid)),
          special_device(static_cast<Long>(status.st_rdev & long_max)),
          size(clamp_to_long(status.st_size)),
          accessed(clamp_to_long(status.st_atime)),
          modified(clamp_to_long(status.st_mtime)),
          changed(clamp_to_long(status.st_ctime)) {}

    Long type() const { return mode & S_IFMT; }
};

struct StatCache {
    std::string path;  // as the script wrote it
    std::optional<FileStatus> status;
};

RequestLocal<StatCache> cache;

// None with errno set.
std::optional<FileStatus> cached_status(const Path& name, const Path& admitted) {
    if (cache->status && cache->path == name.view()) return cache->status;
    cache->status.reset();
    struct stat status {};
    if (stat(admitted.c_str(), &status) != 0) return std::nullopt;
    cache->path = name.view();
    return cache->status.emplace(status);
}

// The only argument, if it passes the checks. Otherwise the call has its result.
struct CheckedName {
    Path name;
    Path admitted;
};

std::optional<CheckedName> checked_argument(Call& call, OwnerCheck check = OwnerCheck::file_or_directory,
                                            LastComponent last = LastComponent::followed) {
    if (!call.expect_args(1)) return std::nullopt;
    call.returns(false);
    Path name = call.path(0);
    std::optional<Path> admitted = kiv_admit_path(name, check, last);
    if (!admitted) return std::nullopt;
    return CheckedName{std::move(name), std::move(*admitted)};
}

enum class Warn { always, unless_missing, never };

// The status of the file that the only argument names. Without one the call has its result.
std::optional<FileStatus> kiv_stat(Call& call, Warn warn) {
    const std::optional<CheckedName> file = checked_argument(call);
    if (!file) return std::nullopt;
    if (const std::optional<FileStatus> status = cached_status(file->name, file->admitted)) return status;
    const int error = path_error(file->name);
    if (warn == Warn::always || (warn == Warn::unless_missing && error != ENOENT)) {
        call.fail("stat failed for %s (errno=%d - %s)", file->name.shown(), error, error_text(error));
    }
    return std::nullopt;
}

// The same for a link itself: never cached, and never with a warning.
std::optional<FileStatus> link_status(Call& call) {
    const auto file = checked_argument(call, OwnerCheck::file_or_directory, LastComponent::unfollowed);
    struct stat status {};
    if (!file || lstat(file->admitted.c_str(), &status) != 0) return std::nullopt;
    return FileStatus(status);
}

void report_field(Call& call, Long FileStatus::*field) {
    if (const auto status = kiv_stat(call, Warn::always)) call.returns(*status.*field);
}

void test_type(Call& call, Long type) {
    if (const auto status = kiv_stat(call, Warn::unless_missing)) call.returns(status->type() == type);
}

void test_access(Call& call, int wanted) {
    if (const auto file = checked_argument(call)) call.returns(access(file->admitted.c_str(), wanted) == 0);
}

Array status_array(const FileStatus& status) {
    const auto fields = std::to_array<std::pair<const char*, ValueRef>>({
        {"dev", status.device},
        {"ino", status.inode},
        {"mode", status.mode},
        {"nlink", status.links},
        {"uid", status.owner},
        {"gid", status.group},
        {"rdev", status.special_device},
        {"size", status.size},
        {"atime", status.accessed},
        {"mtime", status.modified},
        {"ctime", status.changed},
        {"blksize", -1},
        {"blocks", -1},
    });
    Array result;
    for (const auto& [name, value] : fields) result.append(value);
    for (const auto& [name, value] : fields) result.set(name, value);
    return result;
}

const char* type_name(Long type) {
    switch (type) {
        case S_IFIFO: return "fifo";
        case S_IFCHR: return "char";
        case S_IFDIR: return "dir";
        case S_IFREG: return "file";
        case S_IFSOCK: return "socket";
        default: vorn_report_error(Level::warning, "Unknown file type (%d)", type); return "unknown";
    }
}

void report_disk_space(Call& call, fsblkcnt_t statvfs::*blocks) {
    const std::optional<CheckedName> file = checked_argument(call, OwnerCheck::none);
    if (!file) return;
    const bool means_current = file->name.empty() && !file->name.refused();
    struct statvfs volume {};
    if (statvfs(means_current ? "." : file->admitted.c_str(), &volume) != 0) return call.returns(0.0);
    call.returns(static_cast<double>(volume.*blocks) * static_cast<double>(volume.f_frsize));
}

}  // namespace

void kiv_stat_cache_clear() {
    cache->status.reset();
}

void fn_clearstatcache(Call& /*call*/) {
    kiv_stat_cache_clear();
}

void fn_fileperms(Call& call) {
    report_field(call, &FileStatus::mode);
}

void fn_fileinode(Call& call) {
    report_field(call, &FileStatus::inode);
}

void fn_filesize(Call& call) {
    report_field(call, &FileStatus::size);
}

void fn_fileowner(Call& call) {
    report_field(call, &FileStatus::owner);
}

void fn_filegroup(Call& call) {
    report_field(call, &FileStatus::group);
}

void fn_fileatime(Call& call) {
    report_field(call, &FileStatus::accessed);
}

void fn_filemtime(Call& call) {
    report_field(call, &FileStatus::modified);
}

void fn_filectime(Call& call) {
    report_field(call, &FileStatus::changed);
}

void fn_filetype(Call& call) {
    if (const auto status = kiv_stat(call, Warn::never)) call.returns(type_name(status->type()));
}

void fn_is_writable(Call& call) {
    test_access(call, W_OK);
}

void fn_is_readable(Call& call) {
    test_access(call, R_OK);
}

void fn_is_executable(Call& call) {
    test_access(call, X_OK);
}

void fn_file_exists(Call& call) {
    test_access(call, F_OK);
}

void fn_is_file(Call& call) {
    test_type(call, S_IFREG);
}

void fn_is_dir(Call& call) {
    test_type(call, S_IFDIR);
}

void fn_is_link(Call& call) {
    if (const auto status = link_status(call)) call.returns(status->type() == S_IFLNK);
}

void fn_stat(Call& call) {
    if (const auto status = kiv_stat(call, Warn::always)) call.returns(status_array(*status));
}

void fn_lstat(Call& call) {
    if (const auto status = link_status(call)) call.returns(status_array(*status));
}

void fn_fstat(Call& call) {
    if (!call.expect_args(1)) return;
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    struct stat status {};
    if (fstat(stream->descriptor(), &status) != 0) return call.returns(false);
    call.returns(status_array(FileStatus(status)));
}

void fn_disk_total_space(Call& call) {
    report_disk_space(call, &statvfs::f_blocks);
}

void fn_disk_free_space(Call& call) {
    report_disk_space(call, &statvfs::f_bavail);
}

}  // namespace kiv
