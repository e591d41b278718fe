// The "user" save handler, whose operations are functions of the script.
#include "engine/module/callback.h"
#include "ext/session/save_handler.h"

namespace kiv {
namespace {

// Passes each operation of a store on to the script's function for it, and translates what the
// function returns into what the session module expects.
class UserStore final : public SessionStore {
public:
    explicit UserStore(SessionCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

    const SaveHandler& handler() const override { return user_save_handler; }

    Status open(const String& save_path, const String& session_name) override {
        return status_of(run(on_open, save_path, session_name));
    }

    void close() override { run(on_close); }

    std::optional<String> read(const String& id) override {
        const ValueRef text = run(on_read, id);
        // Anything but a string, such as false, counts as a failed read. An empty string is a
        // successful one.
        return text && text->is_string() ? std::optional(text->as_string()) : std::nullopt;
    }

    Status write(const String& id, const String& text) override { return status_of(run(on_write, id, text)); }
    Status destroy(const String& id) override { return status_of(run(on_destroy, id)); }
    void gc(Long lifetime) override { run(on_gc, lifetime); }

private:
    // These values index the callbacks, so their order must be the order in which SessionCallbacks
    // is filled.
    enum Operation { on_open, on_close, on_read, on_write, on_destroy, on_gc };

    // Only -1 is a failure; false is not.
    static Status status_of(const ValueRef& result) {
        // False converts to 0 and so passes. A call that yields no result at all fails like -1.
        return result && result->to_long() != -1 ? Status::ok : Status::failed;
    }

    template <class... Arguments>
    ValueRef run(Operation operation, const Arguments&... values) const {
        // The array is sized by the number of values, so on_close gets an empty list.
        std::array<ValueRef, sizeof...(values)> arguments{values...};
        // The callback is dereferenced untested, so all six have to be set when the store is made.
        return vorn_call_function(*callbacks_[operation], arguments);
    }

    SessionCallbacks callbacks_;
};

}  // namespace

// Only session_set_save_handler has the makings of a store.
constinit const SaveHandler user_save_handler{"user", [] { return std::shared_ptr<SessionStore>(); }};

std::shared_ptr<SessionStore> make_user_store(SessionCallbacks callbacks) {
    return std::make_shared<UserStore>(std::move(callbacks));
}

}  // namespace kiv
