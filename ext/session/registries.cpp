// The save handlers and the serializers that the directives can name.
#include "engine/core/ascii.h"
#include "engine/core/unit_state.h"
#include "ext/session/save_handler.h"
#include "ext/session/serializer.h"

namespace kiv {
namespace {

// A fixed table of pointers that it does not own. The built-in entries take the first slots and
// the rest start as null, so with two built in there is room for eight more.
template <class Entry, const Entry*... built_in>
class Slots {
public:
    // Fails when the table is full. Names are not compared: a second entry with a name already
    // present is stored, but find() keeps returning the earlier one.
    Status add(const Entry& entry) {
        const auto empty = std::ranges::find(slots_, nullptr);
        if (empty == slots_.end()) return Status::failed;
        *empty = &entry;
        return Status::ok;
    }

    const Entry* find(std::string_view name) const {
        for (const Entry* entry : slots_) {
            // Free slots are null and must be skipped before the name is read.
            if (entry != nullptr && ascii::equal_nocase(entry->name, name)) return entry;
        }
        return nullptr;
    }

private:
    static constexpr size_t capacity = 10;

    std::array<const Entry*, capacity> slots_{built_in...};
};

ProcessLocal<Slots<SaveHandler, &files_save_handler, &user_save_handler>> save_handlers;
ProcessLocal<Slots<Serializer, &text_serializer, &binary_serializer>> serializers;

}  // namespace

Status kiv_session_register_save_handler(const SaveHandler& handler) {
    return save_handlers->add(handler);
}

const SaveHandler* kiv_session_find_save_handler(std::string_view name) {
    return save_handlers->find(name);
}

Status kiv_session_register_serializer(const Serializer& serializer) {
    return serializers->add(serializer);
}

const Serializer* kiv_session_find_serializer(std::string_view name) {
    return serializers->find(name);
}

}  // namespace kiv
