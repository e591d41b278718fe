// The session of the current request, from its start until it is saved or destroyed.
//
// Nearly every step can run script code: a warning, a save handler, __sleep or __wakeup. That code can call
// any session function, so the state is read afresh after each step.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/unit_state.h"
#include "engine/value/value.h"
#include "ext/session/save_handler.h"

namespace kiv {

// Sessions are disabled in a request that begins without a save handler.
enum class SessionStatus { disabled, inactive, active };

struct Session {
    SessionStatus status = SessionStatus::inactive;
    std::optional<String> id;
    std::shared_ptr<SessionStore> store;  // null while no handler is open or has been set by the script
    HashTable<bool> registered;           // the names of the variables to save; only the keys count
    ValueRef session_array;               // what $_SESSION was bound to; empty before the start
    bool apply_trans_sid = false;         // links must carry the identifier
    bool is_being_saved = false;
};

inline constinit RequestLocal<Session> session;

// Does nothing unless the status is inactive.
void kiv_session_start();

// The registered variables as text, and back. Without a serializer the text is empty, and is not read.
String kiv_session_encode();
void kiv_session_decode(const String& text);

// Saves an active session. Its identifier and its variables stay.
void kiv_session_write_close();

// Deletes the stored data and forgets the session. The script's variables stay.
Status kiv_session_destroy();

void kiv_session_close_store();

}  // namespace kiv
