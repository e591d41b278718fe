#include "engine/module/persistent.h"

#include <algorithm>
#include <list>
#include <map>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

struct Entry {
    std::type_index kind;
    std::string key;
    std::shared_ptr<PersistentObject> object;
};

using Position = std::list<Entry>::iterator;
using Name = std::pair<std::type_index, std::string_view>;

// Oldest first. The names in the index point into the entries, which never move.
struct Pool {
    std::list<Entry> entries;
    std::map<Name, Position> index;

    Entry* find(Name name) {
        const auto found = index.find(name);
        return found != index.end() ? &*found->second : nullptr;
    }

    // Whether a copy of an entry is still in the pool as it was: script code may have replaced it meanwhile.
    bool holds(const Entry& copy) {
        const Entry* current = find(name_of(copy));
        return current != nullptr && current->object == copy.object;
    }

    void remove(Name name) {
        if (auto node = index.extract(name)) entries.erase(node.mapped());
    }

    static Name name_of(const Entry& entry) { return {entry.kind, entry.key}; }
};

ProcessLocal<Pool> pool;

}  // namespace

std::string persistent_key_text(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts)
        text.append(std::to_string(part.size())).append(":").append(part);
    return text;
}

namespace persistent_pool {

std::shared_ptr<PersistentObject> find(const std::type_info& kind, const std::string& key, bool& was_dead) {
    const Entry* entry = pool->find({kind, key});
    if (entry == nullptr) return nullptr;
    const Entry found = *entry;
    if (found.object->revive()) return found.object;
    if (pool->holds(found)) pool->remove(Pool::name_of(found));
    was_dead = true;
    return nullptr;
}

void add(const std::type_info& kind, const std::string& key, std::shared_ptr<PersistentObject> object) {
    pool->remove({kind, key});
    const Position added = pool->entries.insert(pool->entries.end(), {kind, key, std::move(object)});
    pool->index.emplace(Name{added->kind, added->key}, added);
}

size_t count(const std::type_info& kind) {
    const Pool* objects = pool.if_used();
    if (objects == nullptr) return 0;
    return std::ranges::count(objects->entries, std::type_index(kind), &Entry::kind);
}

}  // namespace persistent_pool

// A hook may report, and so run script code that changes the pool: the walk goes over a copy.
void vorn_persistent_end_request() {
    Pool* objects = pool.if_used();
    if (objects == nullptr) return;
    const std::vector<Entry> present(objects->entries.begin(), objects->entries.end());
    for (const Entry& entry : present) {
        if (!pool->holds(entry)) continue;
        bool keep = false;
        vorn_guard([&] { keep = entry.object->end_request(); });
        if (!keep && pool->holds(entry)) pool->remove(Pool::name_of(entry));
    }
}

void vorn_persistent_list_free() {
    if (Pool* objects = pool.if_used()) {
        while (!objects->entries.empty()) objects->remove(Pool::name_of(objects->entries.back()));
    }
}

}  // namespace kiv
