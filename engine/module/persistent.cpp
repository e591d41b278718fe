/*
 * Keeps the process's persistent objects in a list ordered by age, with an index that finds them
 * by type and key. Adding and removing change both together, so every entry has one name in the
 * index. A look-up tests the object and drops it when dead; the end of a request asks each object
 * whether it stays. Callers receive shared pointers, so an object that leaves the pool lives on
 * while someone still uses it.
 */
#include "engine/module/persistent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

using persistent_pool::Kind;

struct Entry {
    const Kind* kind;
    std::string key;
    std::shared_ptr<PersistentObject> object;
};

using Position = std::list<Entry>::iterator;
using Name = std::pair<const Kind*, std::string_view>;

struct NameHash {
    size_t operator()(const Name& name) const {
        // Equal hashes of different names cost only time, since the map compares both halves of
        // the pair.
        return std::hash<const Kind*>()(name.first) ^ std::hash<std::string_view>()(name.second);
    }
};

// Oldest first. The names in the index point into the entries, which never move.
struct Pool {
    std::list<Entry> entries;
    std::unordered_map<Name, Position, NameHash> index;

    Entry* find(Name name) {
        const auto found = index.find(name);
        return found != index.end() ? &*found->second : nullptr;
    }

    // Whether the name still holds the object: script code may have replaced it meanwhile.
    bool holds(Name name, const std::shared_ptr<PersistentObject>& object) {
        const Entry* current = find(name);
        return current != nullptr && current->object == object;
    }

    void remove(Name name) {
        // The name leaves the index before the entry is erased, because its text is the entry's
        // own key. `name` may view that key too, so it must not be read after the erase. An absent
        // name changes nothing.
        if (auto node = index.extract(name)) entries.erase(node.mapped());
    }

    static Name name_of(const Entry& entry) { return {entry.kind, entry.key}; }
};

ProcessLocal<Pool> pool;

}  // namespace

namespace persistent_pool {

// The parts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
std::string key_text(std::span<const std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        // digits10 is one less than the digits of the largest size_t (19 against 20 for 64 bits),
        // so with the extra place to_chars always has room.
        std::array<char, std::numeric_limits<size_t>::digits10 + 1> length;
        const auto end = std::to_chars(length.begin(), length.end(), part.size()).ptr;
        text.append(length.begin(), end).append(1, ':').append(part);
    }
    return text;
}

// Sets `was_dead` only for an object that failed its test and otherwise leaves it alone, so the
// caller must start it as false.
std::shared_ptr<PersistentObject> find(const Kind* kind, const std::string& key, bool& was_dead) {
    const Name name{kind, key};
    const Entry* entry = pool->find(name);
    if (entry == nullptr) return nullptr;
    // This share keeps the object alive through its test, even if the pool lets go of it.
    std::shared_ptr<PersistentObject> object = entry->object;
    if (object->revive()) return object;
    if (pool->holds(name, object)) pool->remove(name);
    was_dead = true;
    return nullptr;
}

std::shared_ptr<PersistentObject> peek(const Kind* kind, const std::string& key) {
    const Entry* entry = pool->find({kind, key});
    return entry != nullptr ? entry->object : nullptr;
}

void remove(const Kind* kind, const std::string& key) {
    pool->remove({kind, key});
}

void add(const Kind* kind, const std::string& key, std::shared_ptr<PersistentObject> object) {
    // emplace does not overwrite, so an old name left here would keep leading to the old object. A
    // replacement also moves to the end, as the newest.
    pool->remove({kind, key});
    const Position added = pool->entries.insert(pool->entries.end(), {kind, key, std::move(object)});
    // The name must view the key inside the list, not the parameter, whose text may be gone after
    // the call.
    pool->index.emplace(Name{added->kind, added->key}, added);
}

size_t count(const Kind* kind) {
    const Pool* objects = pool.if_used();
    if (objects == nullptr) return 0;
    return std::ranges::count(objects->entries, kind, &Entry::kind);
}

}  // namespace persistent_pool

// A hook may report, and so run script code that changes the pool: the walk goes over a copy.
void vorn_persistent_end_request() {
    Pool* objects = pool.if_used();
    if (objects == nullptr) return;
    const std::vector<Entry> present(objects->entries.begin(), objects->entries.end());
    for (const Entry& entry : present) {
        // The name views the copy's key, so it stays readable after the pool's own entry has been
        // erased.
        const Name name = Pool::name_of(entry);
        if (!pool->holds(name, entry.object)) continue;
        // A bailout skips the assignment, and the object then goes.
        bool keep = false;
        vorn_guard([&] { keep = entry.object->end_request(); });
        if (!keep && pool->holds(name, entry.object)) pool->remove(name);
    }
}

void vorn_persistent_list_free() {
    if (Pool* objects = pool.if_used()) {
        while (!objects->entries.empty()) objects->remove(Pool::name_of(objects->entries.back()));
    }
}

}  // namespace kiv
