// Every datum that a script can see, and the counted handle through which variables and elements share one.
//
// A Value on the native stack is plain contents. Behind a ValueRef it is "boxed", and has a count of holders
// and a reference flag, both of which scripts can observe:
//   - shared and not a reference, it must be separated before it is written (vorn_separate_value);
//   - a reference is written in place, and all holders see the change;
//   - down to one holder it stops being a reference, unless it is an object.
#pragma once

#include <cassert>
#include <concepts>

#include "engine/core/memory.h"
#include "engine/value/hash_table.h"
#include "engine/value/string.h"

namespace kiv {

class Array;
class ArrayRef;
struct ClassEntry;

// The last two exist only in compiled code: the name of a constant, and an array literal that holds such
// names.
enum class Type : std::uint8_t {
    null,
    integer,
    real,
    string,
    array,
    object,
    boolean,
    resource,
    constant,
    constant_array,
};

template <class T>
concept IntegerType = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

class Value : public RequestAllocated {
public:
    Value() = default;

    template <std::same_as<bool> Bool>
    Value(Bool truth) : Value(Type::boolean, truth) {}

    // Wider integers keep their low 32 bits.
    template <IntegerType Integer>
    Value(Integer number) : Value(Type::integer, static_cast<Long>(number)) {}

    template <std::floating_point Real>
    Value(Real number) : payload_{.real = number}, type_(Type::real) {}

    Value(String text) : payload_{.string = text.take_buffer()}, type_(Type::string) {}
    Value(std::string_view text) : Value(String(text)) {}
    Value(const char* text) : Value(String(text)) {}
    Value(const std::string& text) : Value(String(text)) {}
    Value(const Key& key) : Value(key.is_index() ? Value(key.index()) : Value(key.text())) {}
    Value(Array&& elements);

    static Value object(ClassEntry& object_class, Array&& properties);

    // The contents of a Value that is then dropped as raw bytes, neither read nor destroyed again, as a
    // step's temporary whose frame ends: unlike a move, this does not write the source's type.
    struct Relocation {};
    Value(Relocation, const Value& source) : payload_(source.payload_), type_(source.type_) {}

    // An empty array, made in place.
    static Value empty_table();

    // An array of what `source.copy()` would give, made in place.
    static Value copy_of_table(const Array& source);

    // The same for an object of the class.
    static Value copy_of_properties(const Array& source, ClassEntry& object_class);

    // Takes over one of the resource's references.
    static Value resource(Long id) { return {Type::resource, id}; }

    // A boolean that remembers the number it was read from.
    static Value boolean_of_number(Long number) { return {Type::boolean, number}; }

    // An array that is a window on a table of variables.
    static Value sharing(const ArrayRef& table);

    static Value constant(String name) { return Value(std::move(name)).retagged(Type::constant); }

    // Moving and assigning concern the contents alone; the count and the flag stay with the box.
    Value(Value&& other) noexcept : payload_(other.payload_), type_(std::exchange(other.type_, Type::null)) {}

    Value& operator=(Value&& other) noexcept {
        Value old(std::move(other));
        std::swap(payload_, old.payload_);
        std::swap(type_, old.type_);
        return *this;
    }

    ~Value() {
        if (owns_contents()) free_contents();
    }

    // An assignment between two Values that own nothing, which the caller has made sure of: there is nothing
    // to release, and no test for it.
    void replace_scalar(const Value& scalar) {
        assert(!owns_contents() && !scalar.owns_contents());
        payload_ = scalar.payload_;
        type_ = scalar.type_;
    }

    // The same for a number, which makes no Value on the way: the compiler cannot tell that a Value on the
    // stack is not this one, and would test what the spent one owns.
    void replace_scalar(Long number) {
        assert(!owns_contents());
        payload_ = {.bits = static_cast<std::uint32_t>(number)};
        type_ = Type::integer;
    }

    void replace_scalar(double number) {
        assert(!owns_contents());
        payload_ = {.real = number};
        type_ = Type::real;
    }

    // Spelt out because it costs time and shows: an array or object gets a table of its own that shares the
    // elements, with the cursor at the start. Only the table of global variables is never duplicated.
    Value copy() const {
        if (type_ == Type::string) return as_string();
        return owns_contents() ? copy_contents() : Value(type_, payload_);
    }

    // What copy() gives, for the contents of a box whose last holder lets go of it next: those very contents
    // where a script cannot tell them from a copy once the box is gone.
    Value copy_for_last_holder() &&;

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::null; }
    bool is_long() const { return type_ == Type::integer; }
    bool is_double() const { return type_ == Type::real; }
    bool is_string() const { return type_ == Type::string; }
    bool is_array() const { return type_ == Type::array; }
    bool is_object() const { return type_ == Type::object; }
    bool is_bool() const { return type_ == Type::boolean; }
    bool is_resource() const { return type_ == Type::resource; }
    bool is_false() const { return is_bool() && !as_bool(); }
    bool has_table() const { return is_array() || is_object(); }

    // False for null, numbers and booleans, which can be overwritten or forgotten without releasing anything.
    bool owns_contents() const { return type_ >= Type::string && type_ != Type::boolean; }

    // The as_ functions need the right type. as_long also gives a boolean's number and a resource's id.
    Long as_long() const { return payload_.integer; }
    bool as_bool() const { return payload_.integer != 0; }
    double as_double() const { return payload_.real; }
    String as_string() const { return String::adopt(payload_.string->retained()); }
    ClassEntry& object_class() const;

    // Borrowed: valid only until script code can run. A NUL follows the view.
    std::string_view as_view() const { return payload_.string->view(); }
    const StringBuffer& string_buffer() const { return *payload_.string; }

    // A string as a key. Borrowed like as_view.
    KeyView as_key() const { return KeyView(*payload_.string); }
    Array& table() const { return *payload_.table; }

    // Keeps the table alive whatever becomes of this Value.
    ArrayRef hold_table() const;

    // Changes a string in place: `edit(String&)` must neither report nor run script code.
    template <class Edit>
    void edit_string(Edit edit) {
        String text = String::adopt(std::exchange(payload_.string, &vorn_empty_string.header));
        const ScopeExit put_back([&] { payload_.string = text.take_buffer(); });
        edit(text);
    }

    // Readings that leave the Value alone; conversions.h converts in place.
    Long to_long() const { return is_long() ? as_long() : convert_to_long(); }
    double to_double() const { return is_double() ? as_double() : convert_to_double(); }

    // Gives the notice for an array or object; vorn_make_printable_value does not.
    String to_string() const { return is_string() ? as_string() : convert_to_string(); }

    // An array's table becomes the properties of an object.
    Value into_object(ClassEntry& object_class) &&;

    // Between types with one kind of payload: string and constant, or from any table to an array of either
    // kind.
    Value retagged(Type type) && {
        type_ = type;
        return std::move(*this);
    }

    std::uint32_t refcount() const { return refcount_; }
    bool is_ref() const { return is_ref_; }
    void set_is_ref(bool is_reference) { is_ref_ = is_reference; }

    // Shared by copying, so that it must not be written.
    bool is_shared_copy() const { return refcount_ > 1 && !is_ref_; }

private:
    friend class ValueRef;

    union Payload {
        std::int64_t bits;
        Long integer;
        double real;
        StringBuffer* string;
        Array* table;
    };

    Value(Type type, Payload payload) : payload_(payload), type_(type) {}

    // The whole word is written, because copying a half-written word stalls the processor.
    Value(Type type, Long number) : payload_{.bits = static_cast<std::uint32_t>(number)}, type_(type) {}

    void free_contents() noexcept;
    Value copy_contents() const;
    Long convert_to_long() const;
    double convert_to_double() const;
    String convert_to_string() const;

    Payload payload_{};
    Type type_ = Type::null;
    bool is_ref_ = false;
    std::uint32_t refcount_ = 1;
};

// One holder of a boxed Value. It is empty only where that is said to mean something.
class ValueRef {
public:
    ValueRef() = default;

    // Boxes new contents.
    template <class Contents>
    requires(!std::same_as<std::remove_cvref_t<Contents>, ValueRef> && std::convertible_to<Contents, Value>)
        ValueRef(Contents&& contents)
        : value_(new Value(std::forward<Contents>(contents))) {}

    static ValueRef null() { return Value(); }

    // Another holder of a Value that is boxed already.
    static ValueRef holding(Value& boxed) {
        ++boxed.refcount_;
        return adopt(&boxed);
    }

    ValueRef(const ValueRef& other) : value_(other.value_) {
        if (value_ != nullptr) ++value_->refcount_;
    }

    ValueRef(ValueRef&& other) noexcept : value_(other.detach()) {}

    ~ValueRef() {
        if (value_ != nullptr) release(value_);
    }

    ValueRef& operator=(ValueRef other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }

    Value& operator*() const { return *value_; }
    Value* operator->() const { return value_; }
    Value* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

    // What an assignment by value would store: the same box, or a copy if that is a reference.
    ValueRef by_value() const { return value_->is_ref() ? ValueRef(value_->copy()) : *this; }

    // The contents: moved out if this is the only holder, else copied.
    Value into_contents() && {
        const ValueRef last(std::move(*this));
        return last->refcount() == 1 ? std::move(*last) : last->copy();
    }

    // For the executor, which keeps counts in its own frames.
    Value* detach() { return std::exchange(value_, nullptr); }

    // Lets go of a hold that was only a lock, which has no say in whether the Value is a reference.
    void unlock() noexcept {
        Value* value = detach();
        if (value != nullptr && --value->refcount_ == 0) destroy(value);
    }

    // Lets go of a Value that is no reference, and that owns nothing unless it has other holders: at most the
    // box is freed. Without the call that destroying contents would need, a caller saves no registers for
    // one.
    void let_go_of_plain() noexcept {
        assert(!value_->is_ref_ && (value_->refcount_ > 1 || !value_->owns_contents()));
        Value* value = detach();
        if (--value->refcount_ == 0) efree(value, sizeof(Value));
    }

    // Ends two holders of one box as their destructors one after the other would, in one step, if it can be
    // done without a call: both hold the same box, and it owns nothing unless it has other holders, so that
    // at most the box is freed, into `freed`. The first only counts down, since the second still holds the
    // box. False, with nothing changed, for any other pair; else neither destructor may run afterwards.
    static bool end_two_holders(ValueRef& first, ValueRef& second, FreeRun<sizeof(Value)>& freed) noexcept {
        Value* value = first.value_;
        if (second.value_ != value) return false;
        assert(value != nullptr && value->refcount_ >= 2);
        const std::uint32_t left = value->refcount_ - 2;
        if (left == 0) {
            if (value->owns_contents()) return false;
            freed.free(value);
            return true;
        }
        value->refcount_ = left;
        if (left == 1 && !value->is_object()) value->is_ref_ = false;
        return true;
    }

    static ValueRef adopt(Value* counted) {
        ValueRef holder;
        holder.value_ = counted;
        return holder;
    }

private:
    static void release(Value* value) noexcept {
        const std::uint32_t left = --value->refcount_;
        if (left == 0) return destroy(value);
        if (left == 1 && !value->is_object()) value->is_ref_ = false;
    }

    // Inline for a Value that owns nothing, as numbers do, so that releasing one calls nothing.
    static void destroy(Value* value) noexcept {
        if (value->owns_contents()) return destroy_owner(value);
        efree(value, sizeof(Value));
    }

    static void destroy_owner(Value* value) noexcept;

    Value* value_ = nullptr;
};

// Gives the slot a Value that may be written, and returns it.
inline Value& vorn_separate_value(ValueRef& slot) {
    if (slot->is_shared_copy()) slot = slot->copy();
    return *slot;
}

// Makes the slot's Value a reference, ready for a second holder.
inline ValueRef& vorn_make_reference(ValueRef& slot) {
    vorn_separate_value(slot).set_is_ref(true);
    return slot;
}

// The elements of an array, the properties of an object, or the variables of a scope. Results are built as
//
//     Array result;
//     result.set("size", 3);
//     result.append(text);
//     call.returns(std::move(result));
class Array : public HashTable<ValueRef>, public RequestAllocated {
public:
    Array() = default;
    Array(Array&& other) noexcept : HashTable(std::move(other)) {}

    // Replaces the elements; the table stays the one that its holders know.
    Array& operator=(Array&& other) noexcept {
        HashTable::operator=(std::move(other));
        return *this;
    }

    // Shares the elements. The next free key is worked out afresh and the cursor is at the start.
    Array copy() const;

    enum class Existing { keep, replace };

    // Shares the elements of `source` under their keys, and rewinds the cursor.
    void merge(const Array& source, Existing existing);

    // Leaves the table as copy() followed by the release of this one would leave the copy, for a table with a
    // single holder that lets go of it next. False, having changed nothing, where that cannot be done.
    bool hand_over_as_copy();

    // Copies of the table of global variables are that table itself.
    bool is_global_scope() const { return is_global_scope_; }
    void mark_global_scope() { is_global_scope_ = true; }

private:
    friend class ArrayRef;
    friend class TableVisit;
    friend class Value;

    void release() noexcept {
        if (--holders_ == 0) destroy();
    }

    void destroy() noexcept;
    bool keep_as_spare() noexcept;
    static Array* spare_copy(const Array& source, ClassEntry& object_class);

    union {
        ClassEntry* object_class_ = nullptr;
        Array* next_to_destroy_;
    };
    std::uint32_t holders_ = 1;
    mutable std::uint8_t apply_count_ = 0;
    bool is_global_scope_ = false;
};

// Keeps a table alive. Unlike a ValueRef it causes no separation, and it sees changes made to the table.
class ArrayRef {
public:
    ArrayRef() = default;
    explicit ArrayRef(Array&& elements) : table_(new Array(std::move(elements))) {}

    // Another holder of a table that a Value or an ArrayRef owns.
    static ArrayRef holding(Array& table) {
        ArrayRef holder;
        holder.table_ = &table;
        ++table.holders_;
        return holder;
    }

    ArrayRef(const ArrayRef& other) : table_(other.table_) {
        if (table_ != nullptr) ++table_->holders_;
    }

    ArrayRef(ArrayRef&& other) noexcept : table_(std::exchange(other.table_, nullptr)) {}

    ~ArrayRef() {
        if (table_ != nullptr) table_->release();
    }

    ArrayRef& operator=(ArrayRef other) noexcept {
        std::swap(table_, other.table_);
        return *this;
    }

    Array& operator*() const { return *table_; }
    Array* operator->() const { return table_; }
    explicit operator bool() const { return table_ != nullptr; }

private:
    Array* table_ = nullptr;
};

inline ArrayRef Value::hold_table() const {
    return ArrayRef::holding(table());
}

inline ClassEntry& Value::object_class() const {
    return *table().object_class_;
}

inline bool vorn_value_is_true(const Value& value) {
    switch (value.type()) {
        case Type::integer:
        case Type::boolean:
        case Type::resource: return value.as_bool();
        case Type::real: return value.as_double() != 0.0;
        case Type::string: return !value.as_view().empty() && value.as_view() != "0";
        case Type::array:
        case Type::object: return !value.table().empty();
        default: return false;
    }
}

// As messages about arguments name it: "integer", "double", "null" and so on.
const char* vorn_value_type_name(const Value& value);

}  // namespace kiv
