// Listing directories, the class Directory, and the current directory.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/module/classes.h"
#include "engine/module/constants.h"
#include "engine/module/library_handle.h"
#include "engine/module/parse_args.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/path_errors.h"
#include "ext/standard/files/startup.h"
#include "ext/standard/files/status.h"
#include "main/files/access.h"
#include "main/request/working_directory.h"

namespace kiv {
namespace {

constexpr const char* class_name = "Directory";

using Directory = LibraryHandle<DIR, closedir>;

constexpr FunctionEntry methods[] = {{"close", fn_closedir}, {"rewind", fn_rewinddir}, {"read", fn_readdir}};

class DirHandle final : public ResourceObject {
public:
    static constexpr const char* resource_label = "Directory";

    // Null with errno set.
    static std::shared_ptr<DirHandle> open(const Path& admitted) {
        Descriptor descriptor = kiv_open_admitted(admitted, O_RDONLY | O_DIRECTORY);
        if (!descriptor) return nullptr;
        Directory directory(fdopendir(descriptor.get()));
        if (!directory) return nullptr;
        descriptor.release();
        return std::make_shared<DirHandle>(std::move(directory));
    }

    explicit DirHandle(Directory directory) : directory_(std::move(directory)) {}

    const char* type_name() const override { return "dir"; }

    std::optional<String> next_name() {
        const dirent* entry = readdir(directory_.get());
        return entry != nullptr ? std::optional<String>(entry->d_name) : std::nullopt;
    }

    void rewind() { rewinddir(directory_.get()); }

private:
    Directory directory_;
};

// The handle that was opened last. It keeps its directory open.
DefaultResource<DirHandle> default_dir;

// Gives the resource, or false.
Value kiv_dir_open(const Path& name) {
    // Here alone the base-directory check comes first.
    const std::optional<Path> admitted = kiv_admit_path(name, OwnerCheck::none);
    if (!admitted || (!name.refused() && !kiv_safe_mode_owner_check(name, OwnerCheck::file_only)))
        return false;
    std::shared_ptr<DirHandle> directory = DirHandle::open(*admitted);
    if (!directory) {
        const int error = path_error(name);
        vorn_report_error(Level::warning, "OpenDir: %s (errno %d)", error_text(error), error);
        return false;
    }
    Value handle = vorn_resource_add(std::move(directory));
    default_dir.set(handle.as_long());
    return handle;
}

// The argument, else the object's handle, else the default one. Empty after a warning.
Resource<DirHandle> find_handle(Call& call) {
    if (!call.expect_args(0, 1)) return {};
    if (call.has(0) || call.object() == nullptr || !call.object()->is_object()) {
        return call.resource_or_default(0, default_dir);
    }
    const ValueRef* property = call.object()->table().find("handle");
    if (property != nullptr) return vorn_resource_lookup_checked<DirHandle>(property->get());
    call.fail("unable to find my handle property");
    return {};
}

}  // namespace

void kiv_dir_startup() {
    vorn_register_internal_class({.name = class_name, .methods = methods});
    vorn_register_string_constant("DIRECTORY_SEPARATOR", "/");
}

void fn_opendir(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_dir_open(call.path(0)));
}

void fn_dir(Call& call) {
    if (!call.expect_args(1)) return;
    const String name = call.string(0);
    Value handle = kiv_dir_open(Path(name));
    if (!handle.is_resource()) return call.returns(false);
    Value object = vorn_init_object_of_class(*vorn_find_class(class_name));
    object.table().set("path", name);
    object.table().set("handle", std::move(handle));
    call.returns(std::move(object));
}

void fn_closedir(Call& call) {
    const Resource<DirHandle> directory = find_handle(call);
    if (!directory) return;
    default_dir.close(directory);
}

void fn_rewinddir(Call& call) {
    if (const Resource<DirHandle> directory = find_handle(call)) directory->rewind();
}

void fn_readdir(Call& call) {
    if (const Resource<DirHandle> directory = find_handle(call))
        call.returns_or_false(directory->next_name());
}

// There is no base-directory check: every later use of a relative name has its own.
void fn_chdir(Call& call) {
    Path name;
    if (vorn_parse_args(call, "s", name) != Status::ok) return;
    if (!name.refused() && !kiv_safe_mode_owner_check(name, OwnerCheck::file_only))
        return call.returns(false);
    if (!kiv_change_directory(name)) {
        const int error = path_error(name);
        return call.fail("ChDir: %s (errno %d)", error_text(error), error);
    }
    kiv_stat_cache_clear();
    call.returns(true);
}

void fn_getcwd(Call& call) {
    if (call.expect_args(0)) call.returns_or_false(current_directory());
}

}  // namespace kiv
