// The one canonical form of a file name, on which every access check relies.
#include "platform/path_resolver.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "platform/interrupt.h"

namespace kiv {
namespace {

constexpr int most_links = 40;
constexpr mode_t new_file_permissions = 0666;

std::nullopt_t fail_with(int error) {
    errno = error;
    return std::nullopt;
}

// Takes the components of a name one by one. `text_` has no closing '/', so the root is the empty text.
class Walk {
public:
    explicit Walk(std::string_view name) : rest_(name) {}

    // A relative name, the empty one included, starts from the current directory. False leaves
    // errno as getcwd set it.
    bool start() {
        if (rest_.starts_with('/')) return true;
        const std::optional<std::string> directory = current_directory();
        if (directory && *directory != "/") text_ = *directory;
        return directory.has_value();
    }

    // False when the name is used up.
    bool step() {
        // Runs of '/' count as one: "/a//b/../c" takes the text through "/a", "/a/b", "/a" and
        // "/a/c".
        const size_t start = rest_.find_first_not_of('/', position_);
        if (start == std::string::npos) return false;
        position_ = std::min(rest_.find('/', start), rest_.size());
        const std::string_view component = std::string_view(rest_).substr(start, position_ - start);
        at_dots_ = component == "." || component == "..";
        if (!at_dots_) text_.append("/").append(component);
        // At the root ".." changes nothing; without the test, rfind would find no '/' and resize
        // would throw.
        if (component == ".." && !text_.empty()) text_.resize(text_.rfind('/'));
        return true;
    }

    // Replaces the component just taken, a symbolic link, by its target.
    bool follow_link() {
        std::array<char, PATH_MAX> target;
        const ssize_t length = readlink(text_.c_str(), target.data(), target.size());
        if (length <= 0) return false;
        // The target replaces all that was consumed, and the walk starts again at its front. With
        // "/a/link/b" and the target "../x", the rest becomes "../x/b" and the text "/a", so the
        // walk ends at "/x/b".
        rest_.replace(0, std::exchange(position_, 0), target.data(), length);
        text_.resize(target[0] == '/' ? 0 : text_.rfind('/'));
        return true;
    }

    bool at_dots() const { return at_dots_; }
    bool at_last() const { return rest_.find_first_not_of('/', position_) == std::string::npos; }
    bool has_closing_slash() const { return rest_.ends_with('/'); }
    const char* c_str() const { return text_.c_str(); }
    size_t size() const { return text_.size(); }
    std::string text() const { return text_.empty() ? "/" : text_; }

private:
    std::string rest_;
    size_t position_ = 0;
    std::string text_;
    bool at_dots_ = false;
};

// For a name in which no component is a link.
std::optional<std::string> resolve_by_text(const Path& name) {
    Walk walk(name.view());
    if (!walk.start()) return std::nullopt;
    while (walk.step()) {
    }
    return walk.text();
}

// Fails with ENOSYS where the kernel, or a filter in front of it, does not offer this.
Descriptor open_without_links(const Path& name, int flags) {
    // openat2 rejects a mode that comes without O_CREAT, so it is 0 then.
    open_how how{.flags = static_cast<unsigned>(flags | O_CLOEXEC),
                 .mode = (flags & O_CREAT) != 0 ? new_file_permissions : 0,
                 .resolve = RESOLVE_NO_SYMLINKS};
    const long number =
        retry_after_signals([&] { return syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how); });
    // An EPERM that the file itself causes takes this way too; the callers' plain open then meets
    // it again.
    if (number == -1 && errno == EPERM) errno = ENOSYS;
    return Descriptor(static_cast<int>(number));
}

}  // namespace

// Yields two names: the canonical text, which may name things that do not exist, and the name for
// system calls, which must fail wherever the kernel would have failed on the original.
std::optional<ResolvedPath> kiv_cwd_resolve(const Path& name, LastComponent last) {
    if (name.refused()) return fail_with(ENOENT);
    if (name.view().size() >= PATH_MAX) return fail_with(ENAMETOOLONG);
    Walk walk(name.view());
    if (!walk.start()) return std::nullopt;

    std::optional<std::string> dead_end;  // the first component that the kernel could not walk through
    int links = 0;
    while (walk.step()) {
        // Checked at each step, because the current directory and link targets can make the text
        // longer than the name was.
        if (walk.size() >= PATH_MAX) return fail_with(ENAMETOOLONG);
        // Dots add no component that needs a look. An unfollowed last component stays in the text
        // as the link itself.
        if (walk.at_dots() || (walk.at_last() && last == LastComponent::unfollowed)) continue;
        struct stat status {};
        const bool exists = lstat(walk.c_str(), &status) == 0;
        if (exists && S_ISLNK(status.st_mode)) {
            // Links are counted over the whole walk, so two that point at each other end it at the
            // 41st.
            if (++links > most_links) return fail_with(ELOOP);
            if (!walk.follow_link()) return std::nullopt;
        } else if (!dead_end && !walk.at_last() && !(exists && S_ISDIR(status.st_mode))) {
            // The walk goes on by text alone: "/a/missing/../b" gives the text "/a/b". The kernel
            // would stop at "missing", so the system name becomes "/a/missing/." and fails there
            // as well.
            dead_end = walk.text();
        }
    }

    std::string text = walk.text();
    // The text is the current directory here, but the system name stays empty, so that system
    // calls still fail with ENOENT.
    if (name.empty()) return ResolvedPath{std::move(text), name};
    // rmdir and rename refuse a name that ends in dots, and a closing '/' asks for a directory.
    const char* ending = dead_end || walk.at_dots() ? "/." : walk.has_closing_slash() ? "/" : "";
    Path system_name(dead_end.value_or(text) + ending);
    return ResolvedPath{std::move(text), std::move(system_name)};
}

std::optional<std::string> kiv_expand_path(const Path& name) {
    std::optional<ResolvedPath> resolved = kiv_cwd_resolve(name);
    if (!resolved) return std::nullopt;
    return std::move(resolved->text);
}

std::optional<std::string> kiv_full_path_name(const Path& name) {
    std::optional<std::string> text = kiv_expand_path(name);
    // Whatever the cause was, callers see this one error.
    if (!text) errno = EINVAL;
    return text;
}

Descriptor open_path(const Path& name, int flags) {
    return Descriptor(
        retry_after_signals([&] { return open(name.c_str(), flags | O_CLOEXEC, new_file_permissions); }));
}

Descriptor open_resolved_path(const Path& name, int flags) {
    Descriptor file = open_without_links(name, flags);
    // Only ENOSYS leads to the plain open, where O_NOFOLLOW applies to the last component. A link
    // found by the first attempt is an error, not a reason to try again.
    if (!file && errno == ENOSYS) return open_path(name, flags | O_NOFOLLOW);
    return file;
}

Descriptor open_and_resolve_path(const Path& name, int flags, std::string& resolved) {
    Descriptor file = open_without_links(name, flags);
    // Success at the first attempt proves that the name has no links, so its text can be resolved
    // without an lstat for each component. After ELOOP or ENOSYS that is unknown, and the full
    // walk is needed.
    const bool may_have_links = !file && (errno == ELOOP || errno == ENOSYS);
    if (may_have_links) file = open_path(name, flags);
    if (file)
        resolved = (may_have_links ? kiv_expand_path(name) : resolve_by_text(name)).value_or(name.c_str());
    return file;
}

std::optional<std::string> current_directory() {
    std::array<char, PATH_MAX> text;
    if (getcwd(text.data(), text.size()) == nullptr) return std::nullopt;
    return text.data();
}

std::string_view directory_part(std::string_view name) {
    const size_t slash = name.rfind('/');
    // Keeps the slash of the root: "/a/b" gives "/a", "/a" gives "/", and "a" gives the empty
    // text.
    return name.substr(0, slash == std::string_view::npos ? 0 : std::max<size_t>(slash, 1));
}

}  // namespace kiv
