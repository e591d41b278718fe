/*
 * Holds the request's resources in a table from id to object, with a count of holders for each id.
 * Adding gives out the next id with one holder; retaining and releasing move the count, and at
 * zero the entry goes. Look-ups give null for an id that is gone, and the report functions word
 * the warning that fits the failure.
 */
#include "engine/module/resources.h"

#include "engine/core/errors.h"
#include "engine/core/unit_state.h"
#include "engine/module/running_script.h"

namespace kiv {
namespace {

struct ResourceEntry {
    std::shared_ptr<ResourceObject> object;
    // The first holder is the Value that vorn_resource_add returns.
    std::uint32_t refcount = 1;
};

struct ResourceList {
    HashTable<ResourceEntry> entries;
    // It only grows, even when entries are removed or cleared, which is what keeps ids from being
    // reused.
    Long last_id = 0;
};

RequestLocal<ResourceList> resources;

ResourceEntry* find_entry(Long id) {
    ResourceList* list = resources.if_used();
    return list != nullptr ? list->entries.find(id) : nullptr;
}

}  // namespace

Value vorn_resource_add(std::shared_ptr<ResourceObject> object) {
    // Tested before the increment, which would overflow a signed number at long_max.
    if (resources->last_id == long_max) vorn_fatal_error("Too many resources");
    const Long id = ++resources->last_id;
    resources->entries.add_absent(id, {std::move(object)});
    return Value::resource(id);
}

std::shared_ptr<ResourceObject> vorn_resource_get(Long id) {
    const ResourceEntry* entry = find_entry(id);
    // The caller gets a share of its own, so the object outlasts a close of its id.
    return entry != nullptr ? entry->object : nullptr;
}

const char* vorn_resource_type_name(Long id) {
    const ResourceEntry* entry = find_entry(id);
    return entry != nullptr ? entry->object->type_name() : nullptr;
}

void vorn_resource_retain(Long id) {
    if (ResourceEntry* entry = find_entry(id)) ++entry->refcount;
}

Value vorn_resource_value(Long id) {
    vorn_resource_retain(id);
    return Value::resource(id);
}

void vorn_resource_release(Long id) noexcept {
    ResourceEntry* entry = find_entry(id);
    // With two holders, the releases take the count from 2 to 1 to 0, and the second removes the
    // entry. A further one finds no entry and does nothing; as ids are not reused, it cannot hit a
    // later resource.
    if (entry != nullptr && --entry->refcount == 0) resources->entries.remove(id);
}

void report_unusable_resource(Long id, const char* label) {
    const char* function = vorn_active_function_name();
    // A look-up fails either because the id is gone or because its object is of another class; an
    // entry that still exists means the latter.
    if (find_entry(id) == nullptr) {
        vorn_report_error(Level::warning, "%s(): %d is not a valid %s resource", function, id, label);
    } else {
        vorn_report_error(Level::warning, "%s(): supplied resource is not a valid %s resource", function,
                          label);
    }
}

void report_unusable_resource(const Value* argument, const char* label) {
    const char* function = vorn_active_function_name();
    if (argument == nullptr) {
        vorn_report_error(Level::warning, "%s(): no %s resource supplied", function, label);
    } else if (!argument->is_resource()) {
        vorn_report_error(Level::warning, "%s(): supplied argument is not a valid %s resource", function,
                          label);
    } else {
        report_unusable_resource(argument->as_long(), label);
    }
}

void vorn_resource_list_free() {
    if (ResourceList* list = resources.if_used()) list->entries.clear_newest_first();
}

}  // namespace kiv
