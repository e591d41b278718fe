#include "engine/value/value.h"

#include <bit>

#include "engine/core/unit_state.h"
#include "engine/module/resources.h"

namespace kiv {
namespace {

static_assert(std::endian::native == std::endian::little,
              "an integer is read from the low half of the payload");
static_assert(sizeof(Value) == 16 && sizeof(Array::Entry) == 48);

// Freeing cannot report an error, so it must not exhaust the stack either. Tables nested deeper than this
// wait in a list until the outermost one is done.
constexpr int deepest_recursive_free = 64;

constinit int free_depth = 0;
constinit Array* waiting_tables = nullptr;

// Objects are made and let go of over and over, mostly with the properties that their class declares. So the
// table of an object that nobody holds any more is kept, with its keys and links but without its values, and
// the next copy of a table with the same keys in the same order takes it. What a copy makes and what a
// release lets go of, and when, are the same either way. The sanitizer build keeps none, as it keeps no
// block.
constexpr size_t spare_tables_kept = 4;
constexpr size_t largest_spare_table = 16;

struct SpareTables {
    SpareTables() = default;
    SpareTables(const SpareTables&) = delete;
    SpareTables& operator=(const SpareTables&) = delete;
    ~SpareTables() {
        for (Array* table : tables) delete table;
    }

    std::array<Array*, spare_tables_kept> tables{};
};

RequestLocal<SpareTables> spare_tables;

}  // namespace

Value::Value(Array&& elements) : payload_{.table = new Array(std::move(elements))}, type_(Type::array) {}

Value Value::object(ClassEntry& object_class, Array&& properties) {
    return Value(std::move(properties)).into_object(object_class);
}

Value Value::empty_table() {
    return {Type::array, Payload{.table = new Array}};
}

Value Value::copy_of_table(const Array& source) {
    Value duplicate(Type::array, Payload{.table = new Array});
    duplicate.table().copy_elements(source);
    return duplicate;
}

Value Value::copy_of_properties(const Array& source, ClassEntry& object_class) {
    Array* table = Array::spare_copy(source, object_class);
    if (table == nullptr) {
        table = new Array;
        table->copy_elements(source);
        table->object_class_ = &object_class;
    }
    return {Type::object, Payload{.table = table}};
}

Value Value::into_object(ClassEntry& object_class) && {
    table().object_class_ = &object_class;
    return std::move(*this).retagged(Type::object);
}

Value Value::sharing(const ArrayRef& table) {
    ++table->holders_;
    return {Type::array, Payload{.table = &*table}};
}

void Value::free_contents() noexcept {
    switch (type_) {
        case Type::string:
        case Type::constant: return payload_.string->release();
        case Type::resource: return vorn_resource_release(as_long());
        default: return payload_.table->release();
    }
}

Value Value::copy_contents() const {
    if (type_ == Type::constant) return constant(as_string());
    if (type_ == Type::resource) {
        vorn_resource_retain(as_long());
        return resource(as_long());
    }
    if (type_ == Type::object && !table().is_global_scope())
        return copy_of_properties(table(), object_class());
    Value duplicate = table().is_global_scope() ? sharing(hold_table()) : copy_of_table(table());
    duplicate.table().object_class_ = table().object_class_;
    return std::move(duplicate).retagged(type_);
}

Value Value::copy_for_last_holder() && {
    if (type_ == Type::string) return std::move(*this);
    if (has_table() && table().hand_over_as_copy()) return std::move(*this);
    return copy();
}

void ValueRef::destroy_owner(Value* value) noexcept {
    delete value;
}

Array Array::copy() const {
    Array duplicate;
    duplicate.copy_elements(*this);
    return duplicate;
}

// The copy would share every element, and the release of this table would then leave each element that had
// one holder with one again, and no longer a reference unless it is an object.
bool Array::hand_over_as_copy() {
    if (holders_ != 1 || apply_count_ != 0 || is_global_scope_ || !restart_as_copy()) return false;
    for (Entry* entry = first(); entry != nullptr; entry = after(*entry)) {
        Value& element = *entry->value;
        if (element.refcount() == 1 && !element.is_object()) element.set_is_ref(false);
    }
    return true;
}

void Array::merge(const Array& source, Existing existing) {
    for (const Entry& entry : source) {
        if (existing == Existing::replace) {
            set(entry.key(), entry.value);
        } else if (!contains(entry.key())) {
            add_absent(entry.key(), entry.value);
        }
    }
    rewind();
}

void Array::destroy() noexcept {
    // Only an object's table may be kept as a spare, and an empty table lets go of nothing else.
    const bool may_be_spare = object_class_ != nullptr;
    if (!may_be_spare && empty()) return delete this;
    if (free_depth == deepest_recursive_free) {
        next_to_destroy_ = std::exchange(waiting_tables, this);
        return;
    }
    ++free_depth;
    if (!may_be_spare || !keep_as_spare()) delete this;
    while (free_depth == 1 && waiting_tables != nullptr) {
        delete std::exchange(waiting_tables, waiting_tables->next_to_destroy_);
    }
    --free_depth;
}

// A slot is taken before the values are released, since that can let go of further tables.
bool Array::keep_as_spare() noexcept {
    if (!heap::caches_blocks || object_class_ == nullptr || is_global_scope_ ||
        size() > largest_spare_table || !can_be_reused())
        return false;
    for (Array*& slot : spare_tables->tables) {
        if (slot != nullptr) continue;
        slot = this;
        release_values();
        return true;
    }
    return false;
}

// A spare of another class, or with other keys, is not kept waiting.
Array* Array::spare_copy(const Array& source, ClassEntry& object_class) {
    if (!heap::caches_blocks) return nullptr;
    for (Array*& slot : spare_tables->tables) {
        if (slot == nullptr || slot->object_class_ != &object_class) continue;
        Array* table = std::exchange(slot, nullptr);
        if (!table->refill_from(source)) {
            delete table;
            return nullptr;
        }
        table->holders_ = 1;
        table->apply_count_ = 0;
        return table;
    }
    return nullptr;
}

const char* vorn_value_type_name(const Value& value) {
    switch (value.type()) {
        case Type::null: return "null";
        case Type::integer: return "integer";
        case Type::real: return "double";
        case Type::string: return "string";
        case Type::array: return "array";
        case Type::object: return "object";
        case Type::boolean: return "boolean";
        case Type::resource: return "resource";
        default: return "unknown";
    }
}

}  // namespace kiv
