// The ordered table behind arrays, objects and variables, in request memory.
//
// Elements never move. A range-for is safe whatever its body does to the table, destroying it included: the
// element in hand stays valid, removed elements are skipped, and added ones are visited.
#pragma once

#include <iterator>
#include <vector>

#include "engine/value/hash_links.h"
#include "engine/value/quicksort.h"

namespace kiv {

template <class T>
class HashTable : public HashLinks {
public:
    struct Entry : HashBucket {
        Entry(KeyView stored_key, T&& initial) : HashBucket(stored_key), value(std::move(initial)) {}

        // The element of a copy of the table: the same key and a copy of the value, but none of the links.
        explicit Entry(const Entry& original) : HashBucket(original.key()), value(original.value) {
            set_key_names_constant(original.key_names_constant());
        }

        T value;
    };

    // A hold on an element. If the element is removed meanwhile it lives on outside the table, value and all,
    // until its last pin goes; and it pins the element that followed it, so that a walk can go on from there.
    class Position {
    public:
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;

        Position() = default;
        explicit Position(Entry* entry) : entry_(pinned(entry)) {}
        Position(const Position& other) : Position(other.entry_) {}
        Position(Position&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}
        ~Position() { unpin(entry_); }

        Position& operator=(Position other) noexcept {
            std::swap(entry_, other.entry_);
            return *this;
        }

        Entry& operator*() const { return *entry_; }
        Entry* operator->() const { return entry_; }
        explicit operator bool() const { return entry_ != nullptr; }
        bool operator==(const Position&) const = default;

        Position& operator++() {
            HashBucket* next = entry_->next_;
            while (next != nullptr && next->removed_) next = next->next_;
            unpin(std::exchange(entry_, pinned(as_entry(next))));
            return *this;
        }

        Position operator++(int) {
            Position before = *this;
            ++*this;
            return before;
        }

    private:
        Entry* entry_ = nullptr;
    };

    HashTable() = default;
    HashTable(HashTable&& other) noexcept { swap_elements(other); }
    ~HashTable() { clear(); }

    HashTable& operator=(HashTable&& other) noexcept {
        HashTable old(std::move(other));
        swap_elements(old);
        return *this;
    }

    T* find(KeyView key) const {
        HashBucket* bucket = find_bucket(key);
        return bucket != nullptr ? &as_entry(bucket)->value : nullptr;
    }

    [[gnu::always_inline]] T* find(std::uint32_t index) const {
        HashBucket* bucket = find_bucket(index);
        return bucket != nullptr ? &as_entry(bucket)->value : nullptr;
    }

    // For a key that is a text. What a handle of a value points to is fetched while the key is compared, as
    // the caller nearly always reads it next: the two loads then wait for memory together.
    [[gnu::always_inline]] T* find_text(KeyView text) const {
        HashBucket* bucket = find_text_bucket(text, [](HashBucket* candidate) {
            const T& value = as_entry(candidate)->value;
            if constexpr (requires { value.get(); }) __builtin_prefetch(value.get());
        });
        return bucket != nullptr ? &as_entry(bucket)->value : nullptr;
    }

    // A short cut that compares no bytes: it finds only a key that shares this very buffer.
    T* find_by_buffer(const StringBuffer& buffer) const {
        HashBucket* bucket = find_bucket_by_buffer(buffer);
        return bucket != nullptr ? &as_entry(bucket)->value : nullptr;
    }

    bool contains(KeyView key) const { return find_bucket(key) != nullptr; }

    Entry* find_entry(KeyView key) const {
        settle();
        return as_entry(find_bucket(key));
    }

    // The element of a value that find, set, add or append gave. Its key may be read only if it is a text.
    static Entry& entry_of(T& value) {
        static_assert(alignof(T) == alignof(Entry), "the value must be the end of its element");
        return *as_entry(reinterpret_cast<HashBucket*>(reinterpret_cast<char*>(&value) - value_offset));
    }

    // Stores or replaces. A replaced element keeps its place in the order.
    T& set(KeyView key, T value) {
        T* existing = find(key);
        if (existing == nullptr) return add_absent(key, std::move(value));
        note_stored(key);
        std::swap(*existing, value);
        return *existing;
    }

    // Null, and nothing is stored, when the key is taken.
    T* add(KeyView key, T value) { return contains(key) ? nullptr : &add_absent(key, std::move(value)); }

    // For a key that is known not to be in the table.
    T& add_absent(KeyView key, T value) { return add_new(key, std::move(value)); }

    // add_absent of each pair of `pairs` in turn, for keys that differ from each other and from those of the
    // table: the steps of each addition are made in one loop.
    template <class Pairs>
    void add_all_absent(const Pairs& pairs) {
        for (const auto& [key, value] : pairs) add_new(key, T(value));
    }

    // For an empty table: the elements of `source` under the same keys and in the same order, each a copy.
    void copy_elements(const HashTable& source) {
        reserve(source.size());
        for (const Entry* original = source.first(); original != nullptr; original = after(*original)) {
            auto* entry = new Entry(*original);
            link(*entry, entry->key());
        }
    }

    // For a table that nobody holds any more and that is kept to be used again (see can_be_reused): the
    // values are released oldest first, as clear() releases them, and the keys and the links stay.
    void release_values() {
        for (HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_)
            as_entry(bucket)->value = T();
    }

    // For a table that release_values emptied: if its keys are those of `source`, in the same order, it takes
    // a copy of each value and becomes what copy_elements would make. False, having changed nothing, if not.
    bool refill_from(const HashTable& source) {
        if (size() != source.size()) return false;
        Counts counts;
        const Entry* original = source.first();
        for (const Entry* entry = first(); entry != nullptr;
             entry = after(*entry), original = after(*original)) {
            if (!entry->key().is_same(original->key())) return false;
            counts.add(entry->key());
        }
        original = source.first();
        for (Entry* entry = first(); entry != nullptr; entry = after(*entry), original = after(*original)) {
            std::construct_at(&entry->value, original->value);  // over an empty value, which owns nothing
            entry->set_key_names_constant(original->key_names_constant());
        }
        take(counts);
        return true;
    }

    // Stores under the next free key. Growing a list, the commonest case, is made in place in each caller.
    [[gnu::always_inline]] T& append(T value) {
        if (!grows_as_list()) [[unlikely]]
            return append_to_table(std::move(value));
        make_room();
        auto* entry = new Entry(KeyView(size()), std::move(value));
        link_next_of_list(*entry);
        return entry->value;
    }

    bool remove(KeyView key) {
        HashBucket* bucket = find_bucket(key);
        if (bucket != nullptr) remove_entry(*as_entry(bucket));
        return bucket != nullptr;
    }

    void remove_entry(Entry& entry) {
        if (entry.removed_) return;
        unlink(entry);
        retire(entry);
    }

    // These three add an element, or take one off a table that has one, and renumber the indexes. They take
    // constant time when the indexes are 0, 1, 2 and so on already.
    void push_first(T value) {
        make_room();
        link_first_and_renumber(*new Entry(0, std::move(value)));
    }

    T pop_first() {
        Entry& entry = *as_entry(state_.first);
        T value = entry.value;
        unlink_first_and_renumber();
        retire(entry);
        return value;
    }

    T pop_last() {
        T value = as_entry(state_.last)->value;
        remove_entry(*as_entry(state_.last));
        renumber_indexes();
        return value;
    }

    // Oldest first. The table is already empty when the first element is destroyed.
    void clear() {
        for (HashBucket* next = unlink_all(); next != nullptr;) {
            Entry& entry = *as_entry(next);
            next = std::exchange(entry.next_, nullptr);
            retire(entry);
        }
    }

    void clear_newest_first() {
        while (!empty()) remove_entry(*as_entry(state_.last));
    }

    // Bare pointers, null at the ends, for code that runs no script while it holds them.
    Entry* first() const { return settled(state_.first); }
    Entry* last() const { return settled(state_.last); }
    Entry* cursor() const { return settled(state_.cursor); }
    static Entry* after(const Entry& entry) { return as_entry(entry.next_); }
    static Entry* before(const Entry& entry) { return as_entry(entry.previous_); }

    // Null past the end. Unlike cursor() it takes constant time even after pop_first.
    T* cursor_value() const { return state_.cursor != nullptr ? &as_entry(state_.cursor)->value : nullptr; }

    Position begin() const { return Position(first()); }
    Position end() const { return {}; }

    std::vector<Entry*> entries() const {
        std::vector<Entry*> all;
        all.reserve(size());
        for (Entry* entry = first(); entry != nullptr; entry = after(*entry)) all.push_back(entry);
        return all;
    }

    // The elements as they are now, for a walk that must see neither removals nor additions.
    std::vector<Position> pinned_entries() const {
        std::vector<Position> all;
        all.reserve(size());
        for (Entry* entry = first(); entry != nullptr; entry = after(*entry)) all.emplace_back(entry);
        return all;
    }

    // Puts the elements in the order of `order`, a permutation of entries(), and rewinds the cursor.
    void reorder(std::span<Entry* const> order) {
        relink(std::vector<HashBucket*>(order.begin(), order.end()));
    }

    // `compare(const Entry&, const Entry&)` must not be able to change the table: when it runs script code,
    // sort a copy. Fewer than two elements are left exactly as they are, without renumbering.
    template <class Compare>
    void sort(Compare compare, bool renumber_keys) {
        if (size() < 2) return;
        std::vector<Entry*> order = entries();
        vorn_sort_elements(std::span(order), [&](const Entry* a, const Entry* b) { return compare(*a, *b); });
        reorder(order);
        if (renumber_keys) renumber_all();
    }

private:
    static constexpr size_t value_offset = sizeof(Entry) - sizeof(T);

    [[gnu::noinline]] T& append_to_table(T&& value) { return add_new(unused_index(), std::move(value)); }

    // Made in place in each caller, so that appending, which knows its key for an index, tests nothing for a
    // text and passes no key through memory.
    [[gnu::always_inline]] T& add_new(KeyView key, T&& value) {
        make_room();
        auto* entry = new Entry(stored_form(key), std::move(value));
        link(*entry, key);
        return entry->value;
    }

    static Entry* as_entry(HashBucket* bucket) { return static_cast<Entry*>(bucket); }

    Entry* settled(HashBucket* bucket) const {
        settle();
        return as_entry(bucket);
    }

    static Entry* pinned(Entry* entry) {
        if (entry != nullptr) ++entry->pins_;
        return entry;
    }

    static void unpin(Entry* entry) {
        if (entry != nullptr && --entry->pins_ == 0 && entry->removed_) [[unlikely]]
            destroy_removed(entry);
    }

    [[gnu::noinline]] static void destroy_removed(Entry* entry) {
        do {
            delete std::exchange(entry, as_entry(entry->next_));
        } while (entry != nullptr && --entry->pins_ == 0 && entry->removed_);
    }

    // Ends an element that has been unlinked.
    static void retire(Entry& entry) {
        if (entry.pins_ == 0) return delete &entry;
        entry.removed_ = true;
        pinned(as_entry(entry.next_));
    }
};

}  // namespace kiv
