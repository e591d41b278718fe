// Files, sockets, parsers and the like, which scripts know only by an id.
//
// An id has a count of its own, apart from the count of any Value: each Value that holds the id adds one, and
// closing a resource takes one away. Ids start at 1 and are not reused within a request.
#pragma once

#include <memory>

#include "engine/value/value.h"

namespace kiv {

// The base of whatever stands behind an id. Its destructor neither reports nor runs script code.
//
// A class that is looked up by Call::resource or vorn_parse_args also declares how warnings name it:
//     static constexpr const char* resource_label = "File-Handle";
class ResourceObject {
public:
    ResourceObject() = default;
    ResourceObject(const ResourceObject&) = delete;
    ResourceObject& operator=(const ResourceObject&) = delete;
    virtual ~ResourceObject() = default;

    // As get_resource_type and var_dump show it.
    virtual const char* type_name() const = 0;
};

// Both are silent about an id that is gone.
void vorn_resource_retain(Long id);
void vorn_resource_release(Long id) noexcept;

// Another Value that holds the id, and so counts as one more of its holders.
Value vorn_resource_value(Long id);

// Keeps the object alive, even if script code closes its id meanwhile. Empty after a failed look-up.
template <class T>
class Resource {
public:
    Resource() = default;
    Resource(Long id, std::shared_ptr<T> object) : id_(id), object_(std::move(object)) {}

    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }
    explicit operator bool() const { return object_ != nullptr; }
    Long id() const { return id_; }

    // What fclose and its like do. The id stays open while copies of the Value hold it too.
    void close() const { vorn_resource_release(id_); }

private:
    Long id_ = 0;
    std::shared_ptr<T> object_;
};

// Gives the object the next id, and returns the Value that holds it.
Value vorn_resource_add(std::shared_ptr<ResourceObject> object);

// Null for an id that is gone.
std::shared_ptr<ResourceObject> vorn_resource_get(Long id);

// Null for an id that is gone.
const char* vorn_resource_type_name(Long id);

// A look-up without warnings.
template <class T>
Resource<T> vorn_resource_find(Long id) {
    return {id, std::dynamic_pointer_cast<T>(vorn_resource_get(id))};
}

template <class T>
Resource<T> vorn_resource_find(const Value& value) {
    return value.is_resource() ? vorn_resource_find<T>(value.as_long()) : Resource<T>();
}

// The warnings of a failed look-up, in the name of the running function. A null `argument` is a missing one.
void report_unusable_resource(Long id, const char* label);
void report_unusable_resource(const Value* argument, const char* label);

template <class T>
Resource<T> vorn_resource_lookup_checked(Long id, const char* label = T::resource_label) {
    Resource<T> resource = vorn_resource_find<T>(id);
    if (!resource) report_unusable_resource(id, label);
    return resource;
}

template <class T>
Resource<T> vorn_resource_lookup_checked(const Value* argument, const char* label = T::resource_label) {
    Resource<T> resource = argument != nullptr ? vorn_resource_find<T>(*argument) : Resource<T>();
    if (!resource) report_unusable_resource(argument, label);
    return resource;
}

// Ends every resource of the request, newest first, so that a result goes before the link it depends on.
void vorn_resource_list_free();

}  // namespace kiv
