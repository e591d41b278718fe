// Compiled patterns by their text, kept from one request to the next within a bounded amount of memory.
#pragma once

#include <clocale>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/value/string.h"

namespace kiv {

// A pattern is shared with its users, so one that is in use outlives its entry. `Pattern::footprint()` tells
// its size in bytes, which may grow as it is used.
template <class Pattern>
class PatternCache {
public:
    using Shared = std::shared_ptr<const Pattern>;

    // `compile()` gives null for a bad pattern. It may run script code that uses the cache.
    template <class Compile>
    Shared get(const String& text, Compile compile) {
        weigh_last_used();
        const char* locale = std::setlocale(LC_CTYPE, nullptr);
        const auto found = entries_.find(text);
        if (found != entries_.end() && found->second.locale == locale) return use(found->second);

        Entry entry{.locale = locale};
        entry.pattern = compile();
        return entry.pattern ? use(store(text, std::move(entry))) : nullptr;
    }

private:
    static constexpr size_t most_entries = 4096;
    static constexpr size_t most_bytes = size_t{32} << 20;

    struct Entry {
        Shared pattern;
        std::string locale;  // whose letters and cases were compiled in
        size_t weight = 0;
    };

    struct TextHash {
        using is_transparent = void;
        size_t operator()(const std::string& text) const { return hash_bytes(text); }
        size_t operator()(const String& text) const { return text.hash(); }
    };

    struct TextEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };

    Shared use(Entry& entry) {
        last_used_ = &entry;
        return entry.pattern;
    }

    Entry& store(std::string_view text, Entry entry) {
        if (entries_.size() >= most_entries) clear();
        const auto [place, is_new] = entries_.try_emplace(std::string(text));
        if (is_new) total_weight_ += text.size();
        total_weight_ -= place->second.weight;
        return place->second = std::move(entry);
    }

    void weigh_last_used() {
        if (last_used_ == nullptr) return;
        const size_t weight = last_used_->pattern->footprint();
        total_weight_ += weight - std::exchange(last_used_->weight, weight);
        if (total_weight_ > most_bytes) clear();
    }

    void clear() {
        entries_.clear();
        last_used_ = nullptr;
        total_weight_ = 0;
    }

    std::unordered_map<std::string, Entry, TextHash, TextEqual> entries_;
    Entry* last_used_ = nullptr;
    size_t total_weight_ = 0;
};

}  // namespace kiv
