// A table in process memory bounded by its number of entries and by their bytes, which lets the least
// recently used entries go to make room.
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include "engine/core/types.h"

namespace kiv {

template <class T>
class BoundedCache {
public:
    BoundedCache(size_t most_entries, size_t most_bytes)
        : most_entries_(most_entries), most_bytes_(most_bytes) {}

    // Counts as a use.
    T* find(const std::string& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        return &found->second->value;
    }

    // Replaces an entry under the key. Something larger than the whole bound is not kept.
    void put(const std::string& key, T value, size_t bytes) {
        remove(key);
        if (bytes > most_bytes_ || most_entries_ == 0) return;
        while (entries_.size() >= most_entries_ || bytes_ + bytes > most_bytes_) {
            const std::string oldest = entries_.back().key;
            remove(oldest);
        }
        entries_.push_front({key, std::move(value), bytes});
        index_.emplace(key, entries_.begin());
        bytes_ += bytes;
    }

    // Counts the entry again, whose value has grown or shrunk since, as a use, and lets others go to make
    // room. Gives false when it has gone itself, having grown past the whole bound.
    bool recount(const std::string& key, size_t bytes) {
        const auto found = index_.find(key);
        if (found == index_.end()) return false;
        if (bytes > most_bytes_) {
            remove(key);
            return false;
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        bytes_ = bytes_ - found->second->bytes + bytes;
        found->second->bytes = bytes;
        while (bytes_ > most_bytes_) {  // which it alone is not
            const std::string oldest = entries_.back().key;
            remove(oldest);
        }
        return true;
    }

    void remove(const std::string& key) {
        const auto found = index_.find(key);
        if (found == index_.end()) return;
        bytes_ -= found->second->bytes;
        entries_.erase(found->second);
        index_.erase(found);
    }

    size_t size() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::string key;
        T value;
        size_t bytes;
    };

    size_t most_entries_;
    size_t most_bytes_;
    size_t bytes_ = 0;
    std::list<Entry> entries_;  // the most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace kiv
