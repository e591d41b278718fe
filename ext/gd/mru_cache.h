// A short list of entries, the most recently used first, of which the last makes way for a new one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace kiv {

template <class Entry>
class MruCache {
public:
    explicit MruCache(size_t capacity) : capacity_(capacity) {}

    // The first entry that `matches`, which becomes the first. Otherwise the one that `make` gives, if it
    // gives one, in the place of the least recently used when the list is full. The pointer lasts until the
    // next call.
    template <class Matches, class Make>
    Entry* get(Matches&& matches, Make&& make) {
        const auto found = std::ranges::find_if(entries_, [&](const auto& entry) { return matches(*entry); });
        if (found != entries_.end()) {
            std::rotate(entries_.begin(), found, found + 1);
            return entries_.front().get();
        }
        std::unique_ptr<Entry> made = make();
        if (!made) return nullptr;
        if (entries_.size() >= capacity_) entries_.pop_back();
        entries_.insert(entries_.begin(), std::move(made));
        return entries_.front().get();
    }

    size_t size() const { return entries_.size(); }

    template <class Visit>
    void for_each(Visit&& visit) const {
        for (const auto& entry : entries_) visit(*entry);
    }

private:
    size_t capacity_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace kiv
