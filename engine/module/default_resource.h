// The resource that a module's functions use when the script names none: for the databases the link that was
// opened or reused last, for readdir the directory that was opened last. A module declares it once:
//
//     DefaultResource<DirHandle> default_dir;
//     ... default_dir.set(handle.as_long()) ...
//     const Resource<DirHandle> directory = call.resource_or_default(0, default_dir);
//
// The default holds a reference of its own on its id, so the resource stays open when the script's variables
// let it go; and each request starts without one.
#pragma once

#include <utility>

#include "engine/core/unit_state.h"
#include "engine/module/resources.h"

namespace kiv {

class Call;

template <class T>
class DefaultResource {
public:
    // Runs when a function wants the default and there is none, ahead of the lookup's "no ... resource
    // supplied": where a module says more than that, it says it here.
    using Missing = void (*)(const Call& call);

    constexpr explicit DefaultResource(Missing missing = nullptr) : missing_(missing) {}

    // 0 when there is none.
    Long id() {
        const Long* id = id_.if_used();
        return id != nullptr ? *id : 0;
    }

    explicit operator bool() { return id() != 0; }

    // The id may be the default already, so its reference comes before the old one goes.
    void set(Long id) {
        vorn_resource_retain(id);
        vorn_resource_release(std::exchange(*id_, id));
    }

    // The default's own reference goes, and the resource closes if nothing else holds it.
    void clear() { vorn_resource_release(std::exchange(*id_, 0)); }

    // What closing a resource does: the caller's reference goes, as in fclose, and the default's own as well
    // when it is the default. So the resource closes, unless copies of its Value hold it too.
    void close(const Resource<T>& resource) {
        resource.close();
        if (resource.id() == id()) clear();
    }

private:
    friend class Call;

    // Empty after the warnings.
    Resource<T> lookup(const Call& call, const char* label) {
        if (const Long default_id = id()) return vorn_resource_lookup_checked<T>(default_id, label);
        if (missing_ != nullptr) missing_(call);
        return vorn_resource_lookup_checked<T>(static_cast<const Value*>(nullptr), label);
    }

    RequestLocal<Long> id_;
    Missing missing_;
};

}  // namespace kiv
