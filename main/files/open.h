// Opening a file or URL by name: URL openers, the include path and the access checks.
#pragma once

#include <memory>
#include <string_view>

#include "main/files/stream.h"
#include "platform/descriptor.h"
#include "platform/path.h"

namespace kiv {

struct OpenOptions {
    bool use_include_path = false;
    bool ignore_urls = false;
    bool enforce_safe_mode = false;  // a search of the include path enforces it in any case
    bool wants_opened_path = false;

    // A local file comes as its descriptor alone, for a caller that may never read it.
    bool bare_local_file = false;

    // The integer that scripts pass as "use_include_path" is really a set of bits.
    static OpenOptions of_script(Long bits) {
        return {
            .use_include_path = (bits & 1) != 0, .ignore_urls = (bits & 2) != 0, .enforce_safe_mode = true};
    }
};

struct OpenedStream {
    std::shared_ptr<DescriptorStream> stream;  // null on failure, and for a bare local file
    String opened_path;                        // resolved; only on request, and empty for a URL
    int error = 0;                             // the errno of a failure
    bool refused_url = false;                  // a warning has been given, and the caller adds none
    Descriptor file;                           // instead of the stream, of a bare local file

    static OpenedStream failure(int error) { return {.error = error}; }
    static OpenedStream refusal();

    explicit operator bool() const { return stream != nullptr || file; }
    int descriptor() const { return stream ? stream->descriptor() : file.get(); }
    DescriptorStream* operator->() const { return stream.get(); }
};

OpenedStream kiv_open_with_wrappers(const Path& name, std::string_view mode, OpenOptions options);

// True when kiv_open_with_wrappers would hand the name to a URL opener.
bool kiv_is_url_for_opener(const Path& name);

// Tries each entry of the ';'-separated list, then the folder of the executing file. Gives the opened path.
OpenedStream kiv_open_on_include_path(const Path& name, std::string_view mode, std::string_view path_list);

// A local file, after the base-directory check alone.
OpenedStream kiv_open_checked_path(const Path& name, std::string_view mode, bool wants_opened_path = false);

// Gets the whole URL, which holds no NUL.
using UrlWrapper = OpenedStream (*)(std::string_view url, std::string_view mode, OpenOptions options);

// Warns that the URL cannot be parsed.
OpenedStream refuse_invalid_url(std::string_view url);

// For start-up; the openers end with the engine. Fails when allow_url_fopen is off or the scheme is taken.
Status kiv_url_wrapper_register(std::string_view scheme, UrlWrapper opener);

// For every message that shows a name which may be a URL: "ftp://user:secret@host" becomes "ftp://...@host".
String kiv_url_mask_password(std::string_view url);

}  // namespace kiv
