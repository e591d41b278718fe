// The "files" save handler: one file for each session, locked from its first use until the store is closed,
// so that the requests of one session take turns.
//
// The save path is "DIR" or "N;DIR". With a depth of 2 the session 4f9 is kept in DIR/4/f/sess_4f9; those
// directories are for the administrator to make and to clean.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/core/errors.h"
#include "engine/module/library_handle.h"
#include "engine/value/number_text.h"
#include "ext/session/identifier.h"
#include "ext/session/save_handler.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

constexpr std::string_view file_prefix = "sess_";

// The bound on a path, which is also what bounds an identifier, and how much of it counts as used by anything
// but the directories and the identifier.
constexpr size_t path_limit = 260;
constexpr size_t path_overhead = 11;

struct SessionFile {
    Descriptor descriptor;
    struct stat status {};  // when the lock was taken
    String id;
};

bool lock(int descriptor) {
    while (flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The directory may be open to all users, so only a regular file will do. Nothing, with errno set, on
// failure.
std::optional<SessionFile> open_locked(const String& path, const String& id) {
    constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        SessionFile file{.descriptor = Descriptor(::open(path.c_str(), flags, S_IRUSR | S_IWUSR)), .id = id};
        const int descriptor = file.descriptor.get();
        if (!file.descriptor || !lock(descriptor) || fstat(descriptor, &file.status) != 0)
            return std::nullopt;
        if (!S_ISREG(file.status.st_mode)) {
            errno = EINVAL;
            return std::nullopt;
        }
        // The request that held the lock may have destroyed the session.
        if (file.status.st_nlink > 0) return file;
    }
}

bool read_all(int descriptor, std::span<char> buffer) {
    while (!buffer.empty()) {
        const ssize_t count = read_some(descriptor, buffer);
        if (count <= 0) return false;
        buffer = buffer.subspan(count);
    }
    return true;
}

// Cutting the file afterwards, and only when it was longer, spares the file system from freeing its blocks.
bool replace_contents(const SessionFile& file, std::string_view text) {
    const int descriptor = file.descriptor.get();
    return lseek(descriptor, 0, SEEK_SET) == 0 && write_all(descriptor, text) == text.size() &&
           (file.status.st_size <= std::ssize(text) || ftruncate(descriptor, std::ssize(text)) == 0);
}

// Many file systems do not keep access times up to date, so a write counts as a use too.
void ps_files_cleanup_dir(const String& directory, Long lifetime, std::string_view spared_id) {
    const LibraryHandle<DIR, closedir> listing(opendir(directory.c_str()));
    if (!listing) {
        const int error = errno;
        return vorn_report_error(Level::notice, "ps_files_cleanup_dir: opendir(%s) failed: %s (%d)\n",
                                 directory.c_str(), error_text(error), error);
    }
    const std::time_t now = time_of_day().seconds;
    while (const dirent* entry = readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(file_prefix) || directory.size() + name.size() + 2 >= path_limit) continue;
        if (!spared_id.empty() && name.substr(file_prefix.size()) == spared_id) continue;
        struct stat status {};
        if (fstatat(dirfd(listing.get()), entry->d_name, &status, 0) == 0 &&
            now - std::max(status.st_atime, status.st_mtime) > lifetime) {
            unlinkat(dirfd(listing.get()), entry->d_name, 0);
        }
    }
}

class FileStore final : public SessionStore {
public:
    const SaveHandler& handler() const override { return files_save_handler; }

    Status open(const String& save_path, const String& /*session_name*/) override {
        const FilesSavePath parts = files_save_path(save_path);
        depth_ = parts.depth;
        directory_ = parts.folder;
        file_.reset();
        return Status::ok;
    }

    void close() override { file_.reset(); }

    std::optional<String> read(const String& id) override {
        if (!use_file_of(id) || std::cmp_greater(file_->status.st_size, max_size)) return std::nullopt;
        String text = String::uninitialized(file_->status.st_size);
        return read_all(file_->descriptor.get(), text.writable()) ? std::optional(text) : std::nullopt;
    }

    Status write(const String& id, const String& text) override {
        if (!use_file_of(id)) return Status::failed;
        if (replace_contents(*file_, text)) return Status::ok;
        const int error = errno;
        vorn_report_error(Level::warning, "write failed: %s (%d)", error_text(error), error);
        return Status::failed;
    }

    // The lock goes last, so that whoever waits for it finds the file gone.
    Status destroy(const String& id) override {
        const std::optional<String> path = path_of(id);
        if (!path) return Status::failed;
        const bool removed = unlink(path->c_str()) == 0;
        file_.reset();
        return removed ? Status::ok : Status::failed;
    }

    void gc(Long lifetime) override {
        if (depth_ == 0) ps_files_cleanup_dir(directory_, lifetime, file_ ? file_->id : String());
    }

private:
    std::optional<String> path_of(const String& id) const {
        if (!is_well_formed_session_id(id) || id.size() <= depth_) return std::nullopt;
        if (id.size() + directory_.size() + 2 * depth_ + path_overhead > path_limit) return std::nullopt;
        String path = String::concat({directory_, "/"});
        for (const char level : id.view().substr(0, depth_)) path.append(1, level).append("/");
        return path.append(file_prefix).append(id);
    }

    // A script can change the identifier between the read and the write.
    bool use_file_of(const String& id) {
        if (file_ && file_->id == id.view()) return true;
        file_.reset();
        const std::optional<String> path = path_of(id);
        if (!path) return false;
        file_ = open_locked(*path, id);
        if (file_) return true;
        const int error = errno;
        vorn_report_error(Level::warning, "open(%s, O_RDWR) failed: %s (%d)", path->c_str(),
                          error_text(error), error);
        return false;
    }

    String directory_;
    size_t depth_ = 0;
    std::optional<SessionFile> file_;
};

std::shared_ptr<SessionStore> make_file_store() {
    return std::make_shared<FileStore>();
}

}  // namespace

constinit const SaveHandler files_save_handler{"files", make_file_store};

FilesSavePath files_save_path(std::string_view save_path) {
    const size_t mark = save_path.find(';');
    if (mark == std::string_view::npos) return {.folder = save_path};
    return {.depth = static_cast<std::uint32_t>(read_long(save_path).value),
            .folder = save_path.substr(mark + 1)};
}

}  // namespace kiv
