// All that the engine knows of the world around it: the runtime's callbacks and a few settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/value/string.h"
#include "platform/descriptor.h"
#include "platform/path.h"

namespace kiv {

// What a file's status says of its contents: any change to them changes one of these.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileIdentity&) const = default;
};

// A script file, open. Its text is read on demand, since compiled code kept from before may stand in for it.
class FileHandle {
public:
    // Reads the whole text: of a local file from its descriptor, which it is given; of a stream that it holds
    // itself, ignoring the empty descriptor.
    using Reader = std::function<String(Descriptor file)>;

    FileHandle(String asked_name, String found_path, std::optional<FileIdentity> found_identity,
               Descriptor file, Reader read)
        : name(std::move(asked_name)),
          opened_path(std::move(found_path)),
          identity(found_identity),
          file_(std::move(file)),
          read_(std::move(read)) {}

    // The whole text. The first call reads it and closes the file.
    const String& source() {
        if (read_) source_ = std::exchange(read_, nullptr)(std::move(file_));
        return source_;
    }

    // Without reading it.
    void close() {
        read_ = nullptr;
        file_ = Descriptor();
    }

    // Gives the text up, and hands over the descriptor of a local file.
    Descriptor release() {
        read_ = nullptr;
        return std::move(file_);
    }

    String name;                           // as it was asked for
    String opened_path;                    // where it was found; empty for a URL
    std::optional<FileIdentity> identity;  // of a local regular file, taken from the open descriptor

private:
    Descriptor file_;
    Reader read_;
    String source_;
};

enum class HostMessage { failed_include_open, failed_require_open, failed_highlight_open };

struct UtilityFunctions {
    // Displays and logs an error, and bails out for the fatal levels.
    void (*error)(Level level, SourceLocation where, const String& message);

    // False when `error` would do nothing for this level, so that the message need not be formatted.
    bool (*wants_error)(Level level);

    void (*write)(std::string_view bytes);

    // Finds a script along the include path or through a URL opener.
    std::optional<FileHandle> (*open_file)(const Path& name);

    void (*message)(HostMessage message, const char* file_name);

    // A value of the configuration file. The text lives as long as the process.
    std::optional<std::string_view> (*config_value)(std::string_view name);

    void (*tick)(Long interval);

    // Puts right what the runtime has put off while `unsettled` says so.
    void (*settle_process)() = nullptr;

    // Removes what the process would leave behind it, such as a request's upload files, when running out of
    // memory ends it. It must not allocate.
    void (*before_exit)() = nullptr;
};

inline constinit UtilityFunctions host{};

// How the process still differs from what a script would find. Only a function that names files or starts
// programs, an include, a line of the error log or the server's own code could tell, so the runtime puts it
// right just before one of those, or never.
struct Unsettled {
    bool directory = false;  // the process has yet to change into the script's directory
    bool kept_file = false;  // it holds the descriptor of a file whose kept code stood in for the text
};

inline constinit Unsettled unsettled{};

inline void vorn_settle_process() {
    if (unsettled.directory || unsettled.kept_file) [[unlikely]]
        host.settle_process();
}

// Written by the runtime's directives.
struct EngineSettings {
    Long precision = 14;
    Long error_reporting = all_levels & ~level_bit(Level::notice);
    bool short_open_tag = true;
    bool asp_tags = false;
    bool allow_call_time_pass_reference = true;
};

inline constinit EngineSettings engine_settings{};

}  // namespace kiv
