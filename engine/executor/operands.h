// How instructions read their operands and hand on their results.
//
// Any report can run script code. So an instruction first takes its operands as an Input or a Place, which
// stay valid whatever that code does, and asks a Place for its location again after every report.
#pragma once

#include "engine/executor/frame.h"

namespace kiv {

// Empties the operand's slot, unless the operand is kept.
inline Variable take_variable(Frame& frame, Operand operand) {
    Slot& slot = frame.slot(operand);
    return operand.is_kept ? slot.variable : slot.take_variable();
}

// Empties a slot without reading it.
void discard(Frame& frame, Operand operand);

// An operand read for its Value. Reading a string offset can give a notice.
class Input {
public:
    Input(Frame& frame, Operand operand);
    explicit Input(Variable variable) { read(std::move(variable)); }
    explicit Input(Value temporary) : temporary_(std::move(temporary)) {}
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    const Value& operator*() const { return *value_; }
    const Value* operator->() const { return value_; }

    // True when storing the Value shares its box, because it has one and is no reference.
    bool is_shareable() const { return variable_ && !value_->is_ref(); }

    // These two end the Input's use. A temporary moves, and anything else is copied or shared.
    Value take_contents() {
        if (value_ == &temporary_) return std::move(temporary_);
        Value contents = value_->copy();
        variable_.reset();  // overwriting the target may release the last alias, and the lock would hide that
        return contents;
    }

    ValueRef take_stored() {
        return is_shareable() ? std::move(variable_->locked()) : ValueRef(take_contents());
    }

private:
    void read(Variable variable);

    Value temporary_;
    std::optional<Variable> variable_;
    const Value* value_ = &temporary_;
};

// A variable operand used for its location. The lock of a write fetch is given up, so that it causes no
// separation. A Value that lies nowhere else has its location in the Place.
class Place {
public:
    Place(Frame& frame, Operand operand) : frame_(frame), variable_(take_variable(frame, operand)) {
        if (variable_.is_place()) variable_.locked().unlock();
    }

    Variable::Kind kind() const { return variable_.kind(); }
    bool is_nowhere() const { return kind() == Variable::Kind::nowhere; }
    bool is_special() const { return variable_.is_special(); }
    Variable& variable() { return variable_; }

    // Not of a Place that is nowhere or special. Valid until script code can run.
    ValueRef& location() {
        if (kind() == Variable::Kind::local) return frame_.local_for_writing(variable_.local_number());
        return kind() == Variable::Kind::element ? variable_.element_location() : variable_.locked();
    }

    // Makes the Value a reference, and gives a further holder of it. A special Place is a fatal error.
    ValueRef take_reference();

private:
    Frame& frame_;
    Variable variable_;
};

inline void put_result(Frame& frame, const Instruction& instruction, Value temporary) {
    frame.slot(instruction.result).put(std::move(temporary));
}

inline void put_result(Frame& frame, const Instruction& instruction, Variable variable) {
    if (!instruction.result.is_discarded) frame.slot(instruction.result).put(std::move(variable));
}

// Where a call or an include leaves its result.
inline Slot* result_slot(Frame& frame, const Instruction& instruction) {
    return instruction.result.is_discarded ? nullptr : &frame.slot(instruction.result);
}

inline Variable null_variable() {
    return Variable::snapshot(executor.uninitialized);
}

// The byte as a string; nothing, after a notice, when there is none.
std::optional<String> read_string_offset(const Variable& offset);

// `$target = value`, wherever the target is stored. The value is an Input or is read like one.
template <class Operand>
[[gnu::always_inline]] inline void assign(ValueRef& target, Operand& value) {
    if (target.get() == &*value) return;
    if (target->is_ref() || (target->refcount() == 1 && !value.is_shareable())) {
        *target = value.take_contents();
    } else {
        target = value.take_stored();
    }
}

[[noreturn]] void report_unreferenceable();

}  // namespace kiv
