// Save handlers, which keep the text of a session between requests.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/value/value.h"

namespace kiv {

struct SaveHandler;

// One use of a save handler, from open to close. Any operation can run script code, which can close the
// session: the caller holds the store meanwhile. A store may be destroyed without having been closed.
class SessionStore {
public:
    SessionStore() = default;
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;
    virtual ~SessionStore() = default;

    virtual const SaveHandler& handler() const = 0;

    virtual Status open(const String& save_path, const String& session_name) = 0;
    virtual void close() = 0;
    virtual std::optional<String> read(const String& id) = 0;
    virtual Status write(const String& id, const String& text) = 0;
    virtual Status destroy(const String& id) = 0;

    // Deletes the sessions that have not been used for more than `lifetime` seconds.
    virtual void gc(Long lifetime) = 0;
};

struct SaveHandler {
    const char* name;

    // Null when the handler cannot work.
    std::shared_ptr<SessionStore> (*make_store)();
};

extern const SaveHandler files_save_handler;
extern const SaveHandler user_save_handler;

// How the "files" handler reads its save path: "N;DIR" is the folder DIR with N levels of folders below it,
// and a path without ';' is the folder alone. The folder is a part of the path.
struct FilesSavePath {
    std::uint32_t depth = 0;
    std::string_view folder;
};

FilesSavePath files_save_path(std::string_view save_path);

// The script's functions for open, close, read, write, destroy and gc.
using SessionCallbacks = std::array<ValueRef, 6>;

std::shared_ptr<SessionStore> make_user_store(SessionCallbacks callbacks);

// For the start-up of other modules. The record must live as long as the process.
Status kiv_session_register_save_handler(const SaveHandler& handler);

// Ignores case. Null for an unknown name.
const SaveHandler* kiv_session_find_save_handler(std::string_view name);

}  // namespace kiv
