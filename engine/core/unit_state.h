// Where a unit keeps its state, so that none of it outlives its request or the engine.
//
//     struct Tokenizer { String text; size_t position = 0; };
//     RequestLocal<Tokenizer> tokenizer;
//     ... tokenizer->position ...
//
// The struct is made at its first use, so a request pays only for the units it touches. Structs are destroyed
// newest first: a request's before the memory sweep, the process's at engine shutdown. Process state must
// not hold request memory (a String, a Value or a HashTable).
#pragma once

#include <cstddef>
#include <new>

namespace kiv {

enum class Lifetime { request, process };

class UnitStateLink {
public:
    static void destroy_all(Lifetime lifetime);

protected:
    using Destroy = void (*)(UnitStateLink&);

    void enlist(Lifetime lifetime, Destroy destroy);

private:
    UnitStateLink* older_ = nullptr;
    Destroy destroy_ = nullptr;
};

template <class T, Lifetime lifetime>
class UnitState : UnitStateLink {
public:
    T& operator*() {
        if (!exists_) [[unlikely]]
            create();
        return stored();
    }

    T* operator->() { return &**this; }

    // For clean-up that has nothing to do when the unit was never used.
    T* if_used() { return exists_ ? &stored() : nullptr; }

private:
    T& stored() { return *std::launder(reinterpret_cast<T*>(storage_)); }

    [[gnu::noinline]] void create() {
        ::new (storage_) T();
        exists_ = true;
        enlist(lifetime, [](UnitStateLink& link) {
            auto& self = static_cast<UnitState&>(link);
            self.stored().~T();
            self.exists_ = false;
        });
    }

    alignas(T) std::byte storage_[sizeof(T)]{};
    bool exists_ = false;
};

template <class T>
using RequestLocal = UnitState<T, Lifetime::request>;

template <class T>
using ProcessLocal = UnitState<T, Lifetime::process>;

}  // namespace kiv
