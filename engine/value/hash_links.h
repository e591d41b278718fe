// The part of a HashTable that does not depend on what it stores: the chains, the order and the cursor.
#pragma once

#include <span>

#include "engine/core/memory.h"
#include "engine/value/key.h"

namespace kiv {

class HashBucket : public RequestAllocated {
public:
    explicit HashBucket(KeyView key) : key_(key) {}
    explicit HashBucket(const Key& key) : key_(key) {}
    HashBucket(const HashBucket&) = delete;
    HashBucket& operator=(const HashBucket&) = delete;

    const Key& key() const { return key_; }

    // In an array literal that is yet to be resolved: the key is the name of a constant.
    bool key_names_constant() const { return key_names_constant_; }
    void set_key_names_constant(bool names_constant) { key_names_constant_ = names_constant; }

private:
    friend class HashLinks;
    template <class T>
    friend class HashTable;

    HashBucket* chain_next_ = nullptr;
    [[no_unique_address]] Key key_;
    std::uint32_t pins_ : 30 = 0;
    std::uint32_t removed_ : 1 = 0;
    std::uint32_t key_names_constant_ : 1 = 0;
    HashBucket* next_ = nullptr;
    HashBucket* previous_ = nullptr;
};

// Remembers where elements with text keys are, and so must hear when one leaves its key.
class TableWatcher {
public:
    virtual void forget(const Key& key) = 0;
    virtual void forget_all() = 0;

protected:
    ~TableWatcher() = default;
};

class HashLinks {
public:
    HashLinks(const HashLinks&) = delete;
    HashLinks& operator=(const HashLinks&) = delete;

    size_t size() const { return state_.size; }
    bool empty() const { return size() == 0; }

    // One above the greatest index ever stored, indexes being compared as unsigned numbers.
    Long next_free_key() const { return static_cast<Long>(state_.next_free_key); }
    void set_next_free_key(Long index) { state_.next_free_key = static_cast<std::uint32_t>(index); }

    void reserve(size_t count);

    // The table's own cursor, which scripts move with next(), each() and foreach. It steps on when its
    // element is removed, and from past the end it moves to the next element that is added.
    void rewind() { state_.cursor = state_.first; }
    void seek_end() { state_.cursor = state_.last; }

    void forward() {
        if (state_.cursor != nullptr) state_.cursor = state_.cursor->next_;
    }

    void backward() {
        if (state_.cursor != nullptr) state_.cursor = state_.cursor->previous_;
    }

    // For a cursor that is on an element.
    KeyView cursor_key() const {
        const Key& stored = state_.cursor->key_;
        return stored.is_index() ? KeyView(stored.hash() - state_.shift) : KeyView(stored);
    }

    // Gives the elements the indexes 0, 1, 2 and so on in their order: all of them, or those that have one.
    void renumber_all() { renumber(true); }
    void renumber_indexes() { renumber(false); }

    // The watcher stays with this table when the elements move to another.
    void set_watcher(TableWatcher* watcher) { watcher_ = watcher; }

    // Makes the table what copy_elements would make of it: the cursor at the start, and the next free key and
    // the order of the indexes worked out afresh. For a table whose only holder is about to let go of it, so
    // that handing it on is the same as copying it. False, having changed nothing, when a Position holds an
    // element or a watcher knows the table, which a copy would not share.
    bool restart_as_copy();

    // Whether the table could be kept to be used again: no Position holds an element, no watcher knows it,
    // and no renumbering waits.
    bool can_be_reused() const;

protected:
    HashLinks() = default;
    ~HashLinks() { free_chains(); }

    HashBucket* find_bucket(KeyView key) const {
        const KeyView stored = stored_form(key);
        HashBucket* bucket = chain_of(stored.hash());
        while (bucket != nullptr && !bucket->key_.matches(stored)) bucket = bucket->chain_next_;
        return bucket;
    }

    // find_bucket for a key that is a text, with fewer tests: for the steps that look up keys in strings.
    // `on_same_hash(bucket)` hears of a bucket whose hash is the key's before its bytes are compared, which
    // is the moment to start loading what the caller will read from the element.
    template <class OnSameHash>
    [[gnu::always_inline]] HashBucket* find_text_bucket(KeyView text, OnSameHash on_same_hash) const {
        for (HashBucket* bucket = chain_of(text.hash()); bucket != nullptr; bucket = bucket->chain_next_) {
            if (bucket->key_.hash() != text.hash()) continue;
            on_same_hash(bucket);
            if (bucket->key_.matches_text(text)) return bucket;
        }
        return nullptr;
    }

    // A list, whose keys are 0, 1, 2 and so on, has each of them alone in the chain that it names, as the
    // secret offset is 0 below the number of chains.
    bool is_list() const {
        return state_.is_numbered && state_.index_count == state_.size && state_.shift == 0;
    }

    // Called by everything that changes the size, the indexes or the shift.
    void note_shape() const { state_.list_size = is_list() ? state_.size : 0; }

    [[gnu::always_inline]] HashBucket* find_bucket(std::uint32_t index) const {
        if (index < state_.list_size) return state_.chains[index];
        return find_bucket(KeyView(index));
    }

    HashBucket* find_bucket_by_buffer(const StringBuffer& buffer) const {
        HashBucket* bucket = chain_of(buffer.hash);
        while (bucket != nullptr && !bucket->key_.has_buffer(buffer)) bucket = bucket->chain_next_;
        return bucket;
    }

    // See State::shift.
    KeyView stored_form(KeyView key) const {
        return key.is_index() ? KeyView(key.hash() + state_.shift) : key;
    }

    // To be called before an element, and so its key, is handed out.
    void settle() const {
        if (state_.shift != 0) [[unlikely]]
            apply_shift();
    }

    void note_stored(KeyView key) {
        if (key.is_index() && key.hash() >= state_.next_free_key) state_.next_free_key = key.hash() + 1;
    }

    // After the key -1 the next free key wraps round to keys that may be in use.
    std::uint32_t unused_index() const {
        std::uint32_t index = state_.next_free_key;
        if (state_.is_numbered && index >= state_.index_count) return index;
        while (find_bucket(index) != nullptr) ++index;
        return index;
    }

    void make_room() {
        if (state_.size >= state_.capacity) reserve(size() + 1);
    }

    // Adds a bucket at the end. Its key is the stored form of `key`, and there is room.
    void link(HashBucket& bucket, KeyView key) {
        if (key.is_index()) {
            state_.is_numbered = state_.is_numbered && key.hash() == state_.index_count;
            ++state_.index_count;
        }
        note_stored(key);
        chain(bucket);
        link_last(bucket);
        note_shape();
    }

    // The next index of a list is its size, whose chain is empty, and the table stays a list.
    bool grows_as_list() const { return is_list() && state_.next_free_key == state_.size; }

    // For a bucket whose key is the size of a list that grows_as_list, and for which there is room.
    void link_next_of_list(HashBucket& bucket) {
        bucket.chain_next_ = nullptr;
        state_.chains[state_.size] = &bucket;
        state_.next_free_key = ++state_.index_count;
        link_last(bucket);
        state_.list_size = state_.size;
    }

    // The caller notes the shape.
    void link_last(HashBucket& bucket) {
        bucket.previous_ = state_.last;
        (state_.last != nullptr ? state_.last->next_ : state_.first) = &bucket;
        state_.last = &bucket;
        if (state_.cursor == nullptr) state_.cursor = &bucket;
        ++state_.size;
    }

    // Adds a bucket at the start, with the index 0. There is room.
    void link_first_and_renumber(HashBucket& bucket);

    void swap_elements(HashLinks& other) {
        tell_watcher_of_all();
        other.tell_watcher_of_all();
        std::swap(state_, other.state_);
    }

    void unlink(HashBucket& bucket);
    void unlink_first_and_renumber();
    void relink(std::span<HashBucket* const> order);

    // What link() keeps of the keys, worked out afresh for the keys in their order, as a copy has it.
    struct Counts {
        void add(const Key& key) {
            if (!key.is_index()) return;
            is_numbered = is_numbered && key.hash() == index_count;
            ++index_count;
            if (key.hash() >= next_free_key) next_free_key = key.hash() + 1;
        }

        std::uint32_t index_count = 0;
        std::uint32_t next_free_key = 0;
        bool is_numbered = true;
    };

    // Takes on the counts, and puts the cursor at the start.
    void take(const Counts& counts);

    // Leaves the table empty and returns its first bucket.
    HashBucket* unlink_all();

    inline static constinit HashBucket* no_chain = nullptr;

    struct State {
        HashBucket** chains = &no_chain;
        HashBucket* first = nullptr;
        HashBucket* last = nullptr;
        HashBucket* cursor = nullptr;
        std::uint32_t size = 0;
        std::uint32_t index_count = 0;  // how many of the keys are indexes
        std::uint32_t capacity = 0;     // the number of chains, a power of two
        std::uint32_t mask = 0;
        std::uint32_t next_free_key = 0;

        // Taking the first element off a list renumbers all the others. So that a queue is not quadratic the
        // renumbering is put off: a bucket holds its index plus `shift` until somebody looks at keys.
        std::uint32_t shift = 0;

        bool is_numbered = true;  // the indexes are known to be 0, 1, 2 and so on, in this order

        // The size while the table is a list, and 0 otherwise, so that a look-up by index asks one question.
        std::uint32_t list_size = 0;
    };

    mutable State state_;

private:
    // Neighbouring indexes get neighbouring chains, which keeps lists free of collisions and close together.
    // The bits above the mask pick a secret offset, so no choice of keys can fill one chain.
    HashBucket*& chain_of(std::uint32_t hash) const {
        const auto offset =
            static_cast<std::uint32_t>((hash & ~state_.mask) * hash_secret.chain_multiplier >> 32);
        return state_.chains[(hash + offset) & state_.mask];
    }

    void chain(HashBucket& bucket) const {
        bucket.chain_next_ = std::exchange(chain_of(bucket.key_.hash()), &bucket);
    }

    void free_chains() {
        if (state_.capacity != 0)
            efree(static_cast<void*>(state_.chains), state_.capacity * sizeof(HashBucket*));
    }

    void tell_watcher_of_all() const {
        if (watcher_ != nullptr) watcher_->forget_all();
    }

    void apply_shift() const;
    void rehash() const;
    void renumber(bool text_keys_too);

    TableWatcher* watcher_ = nullptr;
};

}  // namespace kiv
