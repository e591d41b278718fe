/*
 * Keeps the buckets in two structures at once: hash chains for look-up and a doubly linked list
 * for the order. Indexes are stored with `shift` added, so work at the front of a numbered table
 * changes one number instead of every key, until apply_shift writes the plain keys back and
 * rebuilds the chains. note_shape, run after such changes, decides whether look-ups may take the
 * list short cut. Unlinked buckets stay allocated, for the caller to dispose of.
 */
#include "engine/value/hash_links.h"

#include <algorithm>
#include <bit>

namespace kiv {
namespace {

constexpr size_t fewest_chains = 8;

}  // namespace

void HashLinks::reserve(size_t count) {
    if (count <= state_.capacity) return;
    // A table without chains is empty, as every copy starts: it has nothing to move.
    if (state_.capacity == 0 && count <= fewest_chains) {
        state_.chains = static_cast<HashBucket**>(emalloc(fewest_chains * sizeof(HashBucket*)));
        std::fill_n(state_.chains, fewest_chains, nullptr);
        state_.capacity = static_cast<std::uint32_t>(fewest_chains);
        state_.mask = state_.capacity - 1;
        return;
    }
    const size_t capacity = std::bit_ceil(std::max(checked_sum(count, 0), fewest_chains));
    auto** chains = static_cast<HashBucket**>(emalloc(capacity * sizeof(HashBucket*)));
    // A list stays in the chains that it had, and only they need to move.
    const bool keeps_chains = is_list();
    if (keeps_chains) {
        std::fill(std::copy_n(state_.chains, state_.capacity, chains), chains + capacity, nullptr);
    }
    // This reads the old capacity for the size of the block, so it must come before the new one is
    // stored.
    free_chains();
    state_.chains = chains;
    state_.capacity = static_cast<std::uint32_t>(capacity);
    state_.mask = state_.capacity - 1;
    if (!keeps_chains) rehash();
}

void HashLinks::rehash() const {
    std::fill_n(state_.chains, state_.capacity, nullptr);
    for (HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_) chain(*bucket);
}

void HashLinks::link_first_and_renumber(HashBucket& bucket) {
    renumber_indexes();
    // The unsigned wrap is relied on: from shift 0 the new key is stored as 4294967295, which
    // reads as 0 once the shift is taken off, while the old stored 0 now reads as 1.
    bucket.key_ = Key(--state_.shift);
    chain(bucket);
    bucket.next_ = std::exchange(state_.first, &bucket);
    (bucket.next_ != nullptr ? bucket.next_->previous_ : state_.last) = &bucket;
    ++state_.size;
    state_.next_free_key = ++state_.index_count;
    note_shape();
}

void HashLinks::unlink(HashBucket& bucket) {
    if (watcher_ != nullptr) watcher_->forget(bucket.key_);
    HashBucket** link = &chain_of(bucket.key_.hash());
    while (*link != &bucket) link = &(*link)->chain_next_;
    *link = bucket.chain_next_;

    (bucket.previous_ != nullptr ? bucket.previous_->next_ : state_.first) = bucket.next_;
    (bucket.next_ != nullptr ? bucket.next_->previous_ : state_.last) = bucket.previous_;
    if (state_.cursor == &bucket) state_.cursor = bucket.next_;
    --state_.size;
    if (bucket.key_.is_index()) {
        // Removing 2 from 0, 1, 2 leaves a count of 2, so the rest stay numbered; removing 1
        // leaves a gap. With no index left the table counts as numbered again.
        const bool was_greatest = bucket.key_.hash() - state_.shift == --state_.index_count;
        state_.is_numbered = state_.index_count == 0 || (state_.is_numbered && was_greatest);
    }
    note_shape();
}

void HashLinks::unlink_first_and_renumber() {
    const bool is_index_zero = state_.is_numbered && state_.first->key_.is_index();
    unlink(*state_.first);
    // Taking index 0 away left a gap at the front. One more shift closes it: stored 1, 2 now read
    // as 0, 1.
    if (is_index_zero) {
        ++state_.shift;
        state_.is_numbered = true;
    }
    renumber_indexes();
    note_shape();
}

bool HashLinks::restart_as_copy() {
    if (watcher_ != nullptr) return false;
    // The counts use the stored keys, so a waiting shift must be written back first.
    settle();
    Counts counts;
    for (const HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_) {
        if (bucket->pins_ != 0) return false;
        counts.add(bucket->key_);
    }
    take(counts);
    return true;
}

bool HashLinks::can_be_reused() const {
    if (watcher_ != nullptr || state_.shift != 0) return false;
    for (const HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_) {
        if (bucket->pins_ != 0) return false;
    }
    return true;
}

void HashLinks::take(const Counts& counts) {
    state_.cursor = state_.first;
    state_.index_count = counts.index_count;
    state_.next_free_key = counts.next_free_key;
    state_.is_numbered = counts.is_numbered;
    note_shape();
}

HashBucket* HashLinks::unlink_all() {
    tell_watcher_of_all();
    free_chains();
    // The fresh state has capacity 0, so the chains are not freed twice. The buckets stay joined
    // through next_ for the caller to walk.
    return std::exchange(state_, {}).first;
}

void HashLinks::relink(std::span<HashBucket* const> order) {
    HashBucket* previous = nullptr;
    for (HashBucket* bucket : order) {
        (previous != nullptr ? previous->next_ : state_.first) = bucket;
        bucket->previous_ = previous;
        bucket->next_ = nullptr;
        previous = bucket;
    }
    state_.last = previous;
    // The new order may have mixed up the indexes, so they count as numbered only when there are
    // none. The chains still hold, as no key changes.
    state_.is_numbered = state_.index_count == 0;
    note_shape();
    rewind();
}

void HashLinks::apply_shift() const {
    for (HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_) {
        if (bucket->key_.is_index()) bucket->key_ = Key(bucket->key_.hash() - state_.shift);
    }
    state_.shift = 0;
    // An index is its own hash, so the changed keys belong in other chains.
    rehash();
    note_shape();
}

void HashLinks::renumber(bool text_keys_too) {
    // Nothing to rewrite, and a waiting shift may stay. Only the next free key falls back, as from
    // 5 to 4 once the last of five list elements is gone.
    if (state_.is_numbered && (!text_keys_too || state_.index_count == state_.size)) {
        state_.next_free_key = state_.index_count;
        return;
    }
    if (text_keys_too) tell_watcher_of_all();
    std::uint32_t index = 0;
    for (HashBucket* bucket = state_.first; bucket != nullptr; bucket = bucket->next_) {
        if (text_keys_too || bucket->key_.is_index()) bucket->key_ = Key(index++);
    }
    state_.next_free_key = index;
    state_.index_count = index;
    state_.is_numbered = true;
    state_.shift = 0;
    rehash();
    note_shape();
}

}  // namespace kiv
