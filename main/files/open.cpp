// Opening a file or URL by name: URL openers, the include path and the access checks.
#include "main/files/open.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/core/ascii.h"
#include "engine/core/registry.h"
#include "engine/executor/execution.h"
#include "main/core_settings.h"
#include "main/files/access.h"
#include "main/files/file_stream.h"
#include "main/files/path_list.h"
#include "main/server_api/request_state.h"

namespace kiv {
namespace {

ProcessLocal<Registry<UrlWrapper>> url_wrappers;

// Leaves the reason in errno as well.
OpenedStream failure(int error) {
    errno = error;
    return OpenedStream::failure(error);
}

// 0 when it is not known. None, with errno set, for what cannot be read as a file.
std::optional<size_t> expected_size(const Path& name, const Descriptor& file) {
    const RequestInfo& info = request_state->info;
    // The server's size is used only for the main script and only before execution starts, because
    // a running script could have changed the file.
    if (info.script_size && name.view() == info.translated_path && !vorn_is_executing()) {
        return info.script_size;  // the server has just looked at it
    }
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return std::nullopt;
    // Opening a directory for reading can succeed, so it is turned away here with EISDIR. Pipes
    // and devices have no useful size and give 0.
    if (!S_ISDIR(status.st_mode)) return S_ISREG(status.st_mode) ? status.st_size : 0;
    errno = EISDIR;
    return std::nullopt;
}

// How a local file is to be opened. The callers fill it in, open_local applies the checks it asks
// for, and stream_of picks the form of the result. The mode is only a view, so its text must
// outlive the call.
struct LocalOpen {
    std::string_view mode;
    OwnerCheck check = OwnerCheck::none;
    bool trusts_include_dir = false;  // files below safe_mode_include_dir skip the owner check
    bool wants_opened_path = false;
    // The result carries the plain descriptor and no FileStream around it.
    bool bare = false;
};

OpenedStream stream_of(const Path& name, Descriptor file, int flags, const LocalOpen& how,
                       std::string_view opened_path) {
    // When the open has failed, expected_size is not called and errno still holds the reason of
    // the open.
    const std::optional<size_t> size = file ? expected_size(name, file) : std::nullopt;
    if (!size) return failure(errno);
    if (how.bare) return {.opened_path = String(opened_path), .file = std::move(file)};
    return {std::make_shared<FileStream>(std::move(file), flags, *size), opened_path};
}

// With restrictions in force the name is resolved, checked and then opened in its resolved form.
// Otherwise it is opened directly, and the full path is worked out only if the caller wants it.
OpenedStream open_local(const Path& name, const LocalOpen& how) {
    std::optional<ResolvedPath> resolved;
    if (kiv_access_is_restricted()) {
        resolved = kiv_resolve_for_checks(name);
        if (!resolved) return failure(errno);
        // Being below the include directory lifts only the owner check; open_basedir still
        // applies.
        const bool trusted = how.trusts_include_dir && kiv_safe_mode_include_dir_match(*resolved);
        if (!kiv_passes_checks(name, *resolved, trusted ? OwnerCheck::none : how.check))
            return failure(errno);
    }

    const std::optional<int> flags = open_flags_of_mode(how.mode);
    if (!flags) return failure(errno);
    // Opening `name` here would resolve it a second time and could reach a file other than the one
    // checked.
    if (resolved)
        return stream_of(name, open_resolved_path(resolved->system_name, *flags), *flags, how,
                         resolved->text);
    std::string opened_path;
    Descriptor file =
        how.wants_opened_path ? open_and_resolve_path(name, *flags, opened_path) : open_path(name, *flags);
    return stream_of(name, std::move(file), *flags, how, opened_path);
}

// The directory of the running file comes after the listed ones: code in "/web/lib/a" adds
// "/web/lib". Nothing is added for a file in the root or for a name that starts with '['.
std::vector<Path> directories_to_search(std::string_view path_list) {
    std::vector<Path> directories = path_list_entries(path_list);
    const std::string_view executing = vorn_is_executing() ? vorn_executed_file_name() : "";
    const std::string_view directory = directory_part(executing);
    if (!directory.empty() && directory != "/" && !executing.starts_with('['))
        directories.emplace_back(directory);
    return directories;
}

// When this is false errno tells why: the reason from stat, or EISDIR for a directory. The search
// loop passes that on.
bool exists_as_file(const Path& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) return false;
    errno = EISDIR;
    return !S_ISDIR(status.st_mode);
}

// A name that starts with '.', such as "./a" or "../a", and any relative name with an empty list
// are opened as they stand, without the include directory's exemption. An absolute name skips the
// list but keeps the exemption. Other names are tried in each directory in turn.
OpenedStream search(const Path& name, std::string_view path_list, LocalOpen how) {
    how.check = owner_check_of_mode(how.mode);
    const bool absolute = name.view().starts_with('/');
    if (!absolute && (name.view().starts_with('.') || path_list.empty())) return open_local(name, how);
    how.trusts_include_dir = true;
    if (absolute) return open_local(name, how);

    int error = ENOENT;
    for (const Path& directory : directories_to_search(path_list)) {
        const Path tried(std::string(directory.view()).append("/").append(name.view()));
        if (core_settings->safe_mode) {
            // The first file that exists decides, even if it is refused.
            if (exists_as_file(tried)) return open_local(tried, how);
        } else if (OpenedStream opened = open_local(tried, how)) {
            return opened;
        }
        // After a fruitless search the caller sees the error of the last directory tried, or
        // ENOENT if there was none to try.
        error = errno;
    }
    return failure(error);
}

OpenedStream open_file(const Path& name, std::string_view mode, OpenOptions options) {
    if (name.empty()) return failure(ENOENT);
    LocalOpen how{
        .mode = mode, .wants_opened_path = options.wants_opened_path, .bare = options.bare_local_file};
    // enforce_safe_mode is not looked at on this branch, because search sets the owner check by
    // itself.
    if (options.use_include_path) return search(name, core_settings->include_path, how);
    if (options.enforce_safe_mode) how.check = owner_check_of_mode(mode);
    return open_local(name, how);
}

// Empty for a name that is no URL. A single letter before the colon is no scheme.
std::string_view scheme_of(std::string_view name) {
    const size_t length = std::ranges::find_if_not(name, ascii::is_alnum) - name.begin();
    return name.substr(0, length > 1 && name.substr(length).starts_with(':') ? length : 0);
}

OpenedStream kiv_open_url(const Path& name, std::string_view scheme, std::string_view mode,
                          OpenOptions options) {
    const std::string_view url = name.shown();
    // Registered openers come first, so one registered for "file" would replace the handling
    // below.
    if (const UrlWrapper* opener = url_wrappers->find(scheme)) {
        return name.refused() ? refuse_invalid_url(url) : (*opener)(url, mode, options);
    }
    // With no opener, a name with a NUL fails as a missing file, without a warning.
    if (name.refused()) return failure(ENOENT);
    if (!ascii::equal_nocase(scheme, "file")) return refuse_invalid_url(url);

    // "file:/tmp/a" opens "/tmp/a" and "file:a" opens the relative name "a", both with the
    // caller's options. A rest that starts with "//" is taken to name a host.
    const std::string_view local_name = url.substr(scheme.size() + 1);
    if (!local_name.starts_with("//")) return open_file(Path(local_name), mode, options);
    vorn_report_error(Level::warning, "remote host file access not supported, %s",
                      kiv_url_mask_password(url).c_str());
    return OpenedStream::refusal();
}

}  // namespace

// The flag sets a refused URL, whose warning has already been raised, apart from a file that
// failed to open.
OpenedStream OpenedStream::refusal() {
    return {.error = EINVAL, .refused_url = true};
}

OpenedStream kiv_open_with_wrappers(const Path& name, std::string_view mode, OpenOptions options) {
    const std::string_view scheme = scheme_of(name.shown());
    if (scheme.empty() || options.ignore_urls || !core_settings->allow_url_fopen)
        return open_file(name, mode, options);
    return kiv_open_url(name, scheme, mode, options);
}

// "file" URLs count only if an opener is registered for them, since kiv_open_url otherwise treats
// them as local files.
bool kiv_is_url_for_opener(const Path& name) {
    const std::string_view scheme = scheme_of(name.shown());
    return !scheme.empty() && core_settings->allow_url_fopen && url_wrappers->find(scheme) != nullptr;
}

OpenedStream kiv_open_on_include_path(const Path& name, std::string_view mode, std::string_view path_list) {
    return name.empty() ? failure(ENOENT)
                        : search(name, path_list, {.mode = mode, .wants_opened_path = true});
}

// The owner check stays at `none`, so safe mode does not test ownership here, but open_basedir
// still applies.
OpenedStream kiv_open_checked_path(const Path& name, std::string_view mode, bool wants_opened_path) {
    return open_local(name, {.mode = mode, .wants_opened_path = wants_opened_path});
}

OpenedStream refuse_invalid_url(std::string_view url) {
    vorn_report_error(Level::warning, "Invalid URL specified, %s", kiv_url_mask_password(url).c_str());
    return OpenedStream::refusal();
}

Status kiv_url_wrapper_register(std::string_view scheme, UrlWrapper opener) {
    // With allow_url_fopen off the opener is not added, and the caller gets a failure as it does
    // when the registry turns it down.
    const bool added = core_settings->allow_url_fopen && url_wrappers->add(scheme, opener) != nullptr;
    return added ? Status::ok : Status::failed;
}

String kiv_url_mask_password(std::string_view url) {
    constexpr std::string_view separator = "://";
    constexpr std::string_view mask = "...";
    const size_t scheme_end = url.find(separator);
    // Without "://" the search starts at npos and finds nothing, so a plain file name comes back
    // unchanged.
    const size_t at = url.find('@', scheme_end);
    if (at == std::string_view::npos) return url;
    const size_t start = scheme_end + separator.size();
    return String::concat({url.substr(0, start), mask.substr(0, at - start), url.substr(at)});
}

}  // namespace kiv
