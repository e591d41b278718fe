// Named entries that live as long as the process: functions, constants, directives, URL openers.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kiv {

// Walks in the order of registration. Entries never move.
template <class T>
class Registry {
public:
    struct Entry {
        // The keys of index_ are views of this string, so it is const and must live as long as its
        // index entry.
        const std::string name;
        T value;
    };

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    T* find(std::string_view name) const {
        const auto found = index_.find(name);
        return found == index_.end() ? nullptr : &found->second->value;
    }

    // Null when the name is taken.
    T* add(std::string_view name, T value) {
        if (index_.contains(name)) return nullptr;
        const auto added = entries_.insert(entries_.end(), Entry{std::string(name), std::move(value)});
        // The key views the entry's own name, not the caller's argument, which may be gone after
        // the call.
        index_.emplace(added->name, added);
        return &added->value;
    }

    T& set(std::string_view name, T value) {
        // Replacing a value keeps the entry's place in the order, and pointers from find stay
        // good.
        if (T* existing = find(name)) return *existing = std::move(value);
        return *add(name, std::move(value));
    }

    bool remove(std::string_view name) {
        // The index entry goes first, while the name it views still exists. The argument may be
        // that very name, as in remove_if, so nothing reads it after the erase.
        auto node = index_.extract(name);
        if (node) entries_.erase(node.mapped());
        return !node.empty();
    }

    template <class Predicate>
    void remove_if(Predicate doomed) {
        for (auto next = entries_.begin(); next != entries_.end();) {
            // Stepping on before the removal keeps the loop off the erased node.
            Entry& entry = *next++;
            if (doomed(entry.value)) remove(entry.name);
        }
    }

    template <class Less>
    void sort(Less less) {
        // Sorting relinks the list nodes, so the iterators in index_ hold. The comparison gets
        // whole entries, not values.
        entries_.sort(less);
    }

    void clear_newest_first() {
        while (!entries_.empty()) remove(entries_.back().name);
    }

    std::size_t size() const { return entries_.size(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::list<Entry> entries_;
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

}  // namespace kiv
