/*
 * Runs a session through its life: settling the identifier, opening the store, decoding the stored
 * text, and later encoding, writing and closing. All functions work on the one `session` record of
 * the request, whose status decides which of them may act. A start goes from inactive to active,
 * and saving or destroying goes back. Since a store can run script code that replaces or closes
 * it, the functions hold their own shared pointer during a call and look at the record again
 * afterwards.
 */
#include "ext/session/session.h"

#include "engine/core/errors.h"
#include "engine/module/constants.h"
#include "ext/session/headers.h"
#include "ext/session/identifier.h"
#include "ext/session/serializer.h"
#include "ext/session/settings.h"
#include "ext/session/trans_sid.h"
#include "ext/session/variables.h"
#include "ext/standard/math/random.h"
#include "main/core_settings.h"

namespace kiv {
namespace {

String current_id() {
    return session->id.value_or("");
}

// The ways by which the client is told its identifier.
struct Announcement {
    // Each way is true by default, which is what a client gets when the script has set the
    // identifier itself.
    bool send_cookie = true;
    bool define_sid = true;
    bool rewrite_links = true;
};

// A client that has sent the cookie needs to be told nothing.
Announcement settle_id() {
    Announcement ways;
    // An identifier that is already set, by the script or by an earlier start in this request, is
    // kept without a search.
    if (const std::optional<OfferedId> offered = session->id ? std::nullopt : find_offered_session_id()) {
        session->id = offered->id;
        // An identifier from the query or a form brings no new cookie, but still gets SID and
        // rewritten links. One from the path gets all three.
        ways.send_cookie = offered->source == IdSource::path;
        ways.define_sid = ways.rewrite_links = offered->source != IdSource::cookie;
    }
    // A foreign referer discards the identifier wherever it came from, even from the script.
    if (!session->id || has_foreign_referer()) {
        session->id = kiv_session_create_id();
        ways.send_cookie = ways.rewrite_links = true;
    }
    return ways;
}

Status open_store() {
    const SessionSettings& settings = *session_settings;
    if (settings.save_handler == nullptr || settings.serializer == nullptr) return Status::failed;
    // A store with the selected handler is reused, because it may hold the callbacks that the
    // script has set. After a change of handler it is replaced.
    if (!session->store || &session->store->handler() != settings.save_handler) {
        session->store = settings.save_handler->make_store();
    }
    const std::shared_ptr store = session->store;
    return store ? store->open(settings.save_path, settings.session_name) : Status::failed;
}

void kiv_session_initialize() {
    if (open_store() != Status::ok) vorn_fatal_error("Failed to initialize session module");
    // The array must exist before the text is decoded, since kiv_session_decode() ignores the text
    // while `session_array` is empty.
    kiv_session_prepare_array();
    // Read again here because opening may have run script code that closed the store. If there is
    // no text, the session begins without stored variables.
    const std::shared_ptr store = session->store;
    if (const std::optional<String> text = store ? store->read(current_id()) : std::nullopt) {
        kiv_session_decode(*text);
    }
}

void collect_garbage_by_chance() {
    constexpr double percent = 100;
    const SessionSettings& settings = *session_settings;
    const std::shared_ptr store = session->store;
    // The setting is a percentage. With 1, a draw of 0.005 gives 0.5 and collects, while 0.02
    // gives 2 and does not; 0 turns collection off.
    if (store && settings.gc_probability > 0 && percent * kiv_combined_lcg() < settings.gc_probability) {
        store->gc(settings.gc_maxlifetime);
    }
}

// Without a serializer the stored data is left as it is, rather than emptied.
Status write_to_store() {
    if (!session->store || session_settings->serializer == nullptr) return Status::failed;
    const String text = kiv_session_encode();
    // Fetched only after encoding, which can run __sleep and with it code that closes the store.
    const std::shared_ptr store = session->store;
    return store ? store->write(current_id(), text) : Status::failed;
}

void warn_not_written() {
    // The failed write may have left no store, and then the selected handler supplies the name.
    const SaveHandler* handler = session->store ? &session->store->handler() : session_settings->save_handler;
    vorn_report_error(Level::warning,
                      "Failed to write session data (%s). Please verify that the current setting of "
                      "session.save_path is correct (%s)",
                      handler != nullptr ? handler->name : "", session_settings->save_path.c_str());
}

void kiv_session_save() {
    if (!core_settings->register_globals && !session->session_array) return;
    // Must precede the writing, because the built-in serializers go through the registered names
    // and not through the array.
    kiv_session_register_array_keys();
    if (write_to_store() != Status::ok) warn_not_written();
    kiv_session_close_store();
}

}  // namespace

void kiv_session_start() {
    if (session->status != SessionStatus::inactive) return;
    const SessionSettings& settings = *session_settings;
    const Announcement ways = settle_id();
    session->apply_trans_sid = ways.rewrite_links && settings.use_trans_sid;
    if (ways.send_cookie && settings.use_cookies) kiv_session_send_cookie(current_id());

    const String sid =
        ways.define_sid ? String::concat({settings.session_name, "=", current_id()}) : String();
    vorn_register_constant("SID", sid, NameCase::insensitive);

    // Set before the data is read: a text that cannot be decoded destroys the session, which works
    // only while it is active. It also makes a nested start from a save handler do nothing.
    session->status = SessionStatus::active;
    if (session->apply_trans_sid) kiv_session_trans_sid_start();
    kiv_session_cache_limiter();
    kiv_session_initialize();
    collect_garbage_by_chance();
}

String kiv_session_encode() {
    const Serializer* serializer = session_settings->serializer;
    return serializer != nullptr ? serializer->encode() : String();
}

void kiv_session_decode(const String& text) {
    const Serializer* serializer = session_settings->serializer;
    if (serializer == nullptr || !session->session_array || serializer->decode(text) == Status::ok) return;
    // The session is destroyed before the warning, which can run script code, so that this code
    // already finds it gone.
    kiv_session_destroy();
    vorn_report_error(Level::warning, "Failed to decode session object. Session has been destroyed.");
}

void kiv_session_write_close() {
    // The flag stops a save handler or __sleep that calls this function again from starting a
    // second save inside the first.
    if (session->status != SessionStatus::active || session->is_being_saved) return;
    const ScopedChange saving(session->is_being_saved, true);
    kiv_session_save();
    session->status = SessionStatus::inactive;
}

Status kiv_session_destroy() {
    if (session->status != SessionStatus::active) {
        vorn_report_error(Level::warning, "Trying to destroy uninitialized session");
        return Status::failed;
    }
    const std::shared_ptr store = session->store;
    const Status result = store ? store->destroy(current_id()) : Status::failed;
    if (result != Status::ok) vorn_report_error(Level::warning, "Session object destruction failed");
    // The store is closed even if the deletion failed. The reset that follows also drops the
    // identifier, so a later start has to settle a new one.
    kiv_session_close_store();
    *session = {};
    return result;
}

void kiv_session_close_store() {
    // The field is emptied before the call, so code run by close() that ends up here again finds
    // null and the store is closed once. The local pointer keeps the store alive until then.
    if (const std::shared_ptr store = std::exchange(session->store, nullptr)) store->close();
}

}  // namespace kiv
