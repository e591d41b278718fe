// Objects that outlive their request, such as persistent database links and sockets: one pool for the
// process.
//
// A module names each object by a key made of the object's type and the texts it was made from, so that no
// two modules, and no two lists of texts, meet under one key. A request that finds an object hands it to the
// script as a resource of its own (vorn_resource_add); closing that resource leaves the object in the pool.
// The pool is the only owner that lasts from one request to the next. It is emptied, newest first, before any
// module shuts down, so that no module closes a link after it has shut its client library down.
//
//     const PersistentKey<PersistentSocket> key{host, long_to_text(port)};
//     if (const auto known = vorn_persistent_find(key))
//         return call.returns(vorn_resource_add(known.object->stream));
//     ... connect ...
//     vorn_persistent_add(key, std::make_shared<PersistentSocket>(stream));
#pragma once

#include <concepts>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kiv {

// What the pool asks of the objects it holds. Like a resource's, the destructor neither reports nor runs
// script code, and the object holds no request memory (no String, Value or HashTable).
class PersistentObject {
public:
    PersistentObject() = default;
    PersistentObject(const PersistentObject&) = delete;
    PersistentObject& operator=(const PersistentObject&) = delete;
    virtual ~PersistentObject() = default;

    // The liveness test, when a request finds the object and before it is handed out: a link whose server has
    // dropped it may reconnect here. False means that it is dead, and the pool lets it go. It neither reports
    // nor runs script code.
    virtual bool revive() { return true; }

    // At the end of every request, whether or not the request used the object: the databases roll back here.
    // It may report. False, or a bailout, lets the object go.
    virtual bool end_request() { return true; }
};

template <class T>
concept Persistent = std::derived_from<T, PersistentObject>;

namespace persistent_pool {

std::string key_text(std::span<const std::string_view> parts);

// One for each type, which its address stands for. Not const, so that no two are ever merged.
struct Kind {};
template <class T>
inline constinit Kind kind_of{};

std::shared_ptr<PersistentObject> find(const Kind* kind, const std::string& key, bool& was_dead);
std::shared_ptr<PersistentObject> peek(const Kind* kind, const std::string& key);
void add(const Kind* kind, const std::string& key, std::shared_ptr<PersistentObject> object);
void remove(const Kind* kind, const std::string& key);
size_t count(const Kind* kind);

}  // namespace persistent_pool

// Names an object of type T by the texts it was made from: a host and a port, or a host, a user and a
// password. Each text goes in with its length, so that different lists of texts never make the same key; and
// the type is part of the key, so that modules cannot meet.
template <Persistent T>
class PersistentKey {
public:
    PersistentKey(std::initializer_list<std::string_view> parts) : text_(persistent_pool::key_text(parts)) {}

    // For a list whose length the script chooses, such as the arguments of a call.
    explicit PersistentKey(std::span<const std::string_view> parts)
        : text_(persistent_pool::key_text(parts)) {}

    // The key again, from the text of one made before.
    static PersistentKey of_text(std::string text) {
        PersistentKey key({});
        key.text_ = std::move(text);
        return key;
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// What a look-up found. Without an object, `was_dead` tells a dead one that is now gone from none at all.
template <class T>
struct PersistentLookup {
    std::shared_ptr<T> object;
    bool was_dead = false;

    explicit operator bool() const { return object != nullptr; }
};

// Runs the object's liveness test.
template <class T>
PersistentLookup<T> vorn_persistent_find(const PersistentKey<T>& key) {
    PersistentLookup<T> found;
    found.object = std::static_pointer_cast<T>(
        persistent_pool::find(&persistent_pool::kind_of<T>, key.text(), found.was_dead));
    return found;
}

// An object already under the key goes.
template <class T>
void vorn_persistent_add(const PersistentKey<T>& key, std::type_identity_t<std::shared_ptr<T>> object) {
    persistent_pool::add(&persistent_pool::kind_of<T>, key.text(), std::move(object));
}

// Lets the object under the key go, without a liveness test, when `test` says so: a link that its script
// closed for good.
template <class T, class Test>
void vorn_persistent_remove_if(const PersistentKey<T>& key, Test test) {
    const std::shared_ptr<PersistentObject> object =
        persistent_pool::peek(&persistent_pool::kind_of<T>, key.text());
    if (object && test(static_cast<const T&>(*object)))
        persistent_pool::remove(&persistent_pool::kind_of<T>, key.text());
}

// What the databases' limits count: the objects of the type in the process, in use or not.
template <Persistent T>
size_t vorn_persistent_count() {
    return persistent_pool::count(&persistent_pool::kind_of<T>);
}

// For the engine: the objects' request-end hooks, and the end of them all.
void vorn_persistent_end_request();
void vorn_persistent_list_free();

}  // namespace kiv
