// Compiling the fetches of variables, and the constructs that store into them or test them.
#include "engine/compiler/compile.h"
#include "engine/compiler/compiler.h"

namespace kiv {

// Gives the text that the names_ table holds as its key, so that equal names share one string
// however often the source spells them. A name seen for the first time is added and read back from
// the last entry.
String Compiler::intern(std::string_view text) {
    const KeyView key(text);
    if (const auto* known = names_.find_entry(key)) return known->key().text();
    names_.add_absent(key, true);
    return names_.last()->key().text();
}

// Marks where this variable's fetches begin in the one queue that all open variables share. That
// lets variables nest: one inside an index is queued and ended while the outer one still waits.
// Each call needs its own end_variable_parse.
void Compiler::begin_variable_parse() {
    variable_starts_.push_back(queued_fetches_.size());
}

// The write opcode is provisional, since the mode is known only when the variable ends. The result
// slot is given out at once, so that the next step of the path can name it as its container.
Operand Compiler::queue_fetch(FetchKind kind, Operand op1, Operand op2) {
    Instruction& fetch =
        queued_fetches_.emplace_back(code_.make(fetch_opcode(kind, FetchMode::write), op1, op2));
    return fetch.result = code_.new_slot(OPERAND_VARIABLE);
}

// Only a name that is written out can reach an auto-global.
Operand Compiler::scope_of(Operand name) {
    const bool is_written_out = name.kind == OPERAND_CONSTANT && code_.literal(name).is_string();
    if (is_written_out) note_deferred_global(code_.literal(name).as_view());
    const bool is_global = is_written_out && vorn_is_auto_global(code_.literal(name).as_view());
    return Operand::immediate(is_global ? FETCH_GLOBAL : FETCH_LOCAL);
}

// Code that names a deferred global, or all of them, has them filled in before it can run.
void Compiler::note_deferred_global(std::string_view name) {
    if (name != "GLOBALS" && !vorn_is_deferred_global(name)) return;
    names_deferred_globals_ = true;
    vorn_reach_deferred_globals();
}

Operand Compiler::add_variable_fetch(Operand name) {
    return queue_fetch(FetchKind::variable, name, scope_of(name));
}

// The container is the result of the fetch queued last, so a variable or another step must already
// be queued.
void Compiler::add_element_fetch(Operand index) {
    queue_fetch(FetchKind::element, queued_fetches_.back().result, index);
}

void Compiler::add_property_fetch(Operand name) {
    queue_fetch(FetchKind::property, queued_fetches_.back().result, name);
}

// Emits the innermost open variable and gives its last fetch's result. If the starts are 0 and 2
// and three fetches are queued, only the third is emitted and the first two go on waiting. At
// least one fetch must have been queued since the start, or code_.last() would be some other
// instruction.
Operand Compiler::end_variable_parse(FetchMode mode, std::uint32_t argument_number) {
    const size_t start = variable_starts_.back();
    for (Instruction& fetch : std::span(queued_fetches_).subspan(start)) {
        const FetchKind kind = fetch_kind(fetch.opcode);
        // An element fetch without an index is "[]", which names no existing element and so cannot
        // be read or unset.
        if (kind == FetchKind::element && !fetch.op2.is_used()) {
            if (mode == FetchMode::read) vorn_compile_error("Cannot use [] for reading");
            if (mode == FetchMode::unset) vorn_compile_error("Cannot use [] for unsetting");
        }
        fetch.opcode = fetch_opcode(kind, mode);
        fetch.extended_value = argument_number;
        code_.append(fetch);
    }
    queued_fetches_.resize(start);
    variable_starts_.pop_back();
    return code_.last().result;
}

void Compiler::begin_variable(Operand name) {
    begin_variable_parse();
    add_variable_fetch(name);
}

void Compiler::note_globals_use(Operand name) {
    if (name.kind != OPERAND_CONSTANT) return;
    const Value& text = code_.literal(name);
    if (text.is_string() && text.as_view() == "GLOBALS") code_.op_array().uses_globals = true;
}

// All but the outermost fetch only read a name.
void Compiler::emit_indirect_fetch(Long dollar_signs) {
    // Each round emits the pending variable as a read and takes its result as the name of a new
    // one. With dollar_signs 2, two reads are emitted and a third variable stays queued for the
    // caller to end in its own mode.
    for (Long level = 0; level < dollar_signs; ++level) begin_variable(end_variable_parse(FetchMode::read));
}

void Compiler::emit_store(Opcode opcode, Operand target, Operand value) {
    emit_free_result(code_.emit_variable(opcode, target, value));
}

void Compiler::emit_bind_local(Operand name, FetchScope scope) {
    // These fetches are given their scope directly and do not pass through scope_of, so a deferred
    // global has to be noted here.
    if (name.kind == OPERAND_CONSTANT && code_.literal(name).is_string())
        note_deferred_global(code_.literal(name).as_view());
    const Operand outer = code_.emit_variable(OP_FETCH_WRITE, kept(name), Operand::immediate(scope));
    const Operand local = code_.emit_variable(OP_FETCH_WRITE, name, Operand::immediate(FETCH_LOCAL));
    emit_store(OP_ASSIGN_REF, local, outer);
}

void Compiler::emit_global(Operand name) {
    // Both fetches need the name, and reading a string offset twice would give its notice twice.
    if (name.kind == OPERAND_VARIABLE) name = code_.emit_temporary(OP_COPY_TO_TEMP, name);
    emit_bind_local(name, FETCH_GLOBAL);
}

void Compiler::emit_static(std::string_view name, bool has_initial_value) {
    // The table is made at the first static declaration. One without an initial value leaves no
    // entry here, and its constant must not be taken, as there is none.
    ArrayRef& statics = code_.op_array().static_variables;
    if (!statics) statics = ArrayRef(Array());
    const String key = intern(name);
    if (has_initial_value) statics->set(key, code_.take_constant());
    emit_bind_local(constant(key), FETCH_STATIC);
}

Operand Compiler::emit_isset_or_empty(IssetKind kind) {
    const Operand variable = end_variable_parse(FetchMode::isset);
    return code_.emit_temporary(OP_ISSET_OR_EMPTY, variable, Operand::immediate(kind));
}

// The last step of the path is removed instead of fetched.
void Compiler::emit_unset() {
    end_variable_parse(FetchMode::unset);
    // For a variable with two indexes, the first two fetches stay and the third becomes
    // OP_UNSET_ELEMENT; a lone variable becomes OP_UNSET_VARIABLE. The result is cleared because a
    // removal gives nothing.
    Instruction& step = code_.last();
    step.opcode = step.opcode == OP_FETCH_UNSET ? OP_UNSET_VARIABLE : OP_UNSET_ELEMENT;
    step.result = {};
}

Operand Compiler::emit_assign(Opcode opcode, Operand value) {
    // Every other opcode combines the old value with the new one, so the target must be fetched
    // for reading too.
    const bool reads_target = opcode != OP_ASSIGN && opcode != OP_ASSIGN_REF;
    const Operand target = end_variable_parse(reads_target ? FetchMode::read_write : FetchMode::write);
    return code_.emit_variable(opcode, target, value);
}

void Compiler::destructure_init() {
    destructurings_.emplace_back();
}

// The target's fetches stay queued until the value is there.
void Compiler::destructure_add_target() {
    Destructuring& list = destructurings_.back();
    // The path is copied before its last index moves on: {1, 0} is recorded and the list then
    // stands at {1, 1}.
    list.target_paths.push_back(list.path);
    destructure_skip_target();
}

void Compiler::destructure_skip_target() {
    ++destructurings_.back().path.back();
}

void Compiler::destructure_begin_nested() {
    destructurings_.back().path.push_back(0);
}

void Compiler::destructure_end_nested() {
    // Leaving a nested list counts as one position of the outer one: from {1, 2} the path goes
    // back to {1} and on to {2}.
    destructurings_.back().path.pop_back();
    destructure_skip_target();
}

// Assigns from right to left, since the last target is the innermost queued variable.
void Compiler::emit_destructure_assign(Operand value) {
    // Each round uses up one path and, through emit_assign, one queued variable, so the two must
    // match in number and order. For the path {1, 0}, element 1 of the value is fetched, then
    // element 0 of that result. The value goes through kept() because every target starts from it
    // again.
    for (auto& paths = destructurings_.back().target_paths; !paths.empty(); paths.pop_back()) {
        Operand element = kept(value);
        for (const Long index : paths.back()) {
            const Opcode fetch =
                element.kind == OPERAND_VARIABLE ? OP_FETCH_ELEMENT_READ : OP_FETCH_ELEMENT_OF_TEMP;
            element = code_.emit_variable(fetch, element, constant(index));
        }
        emit_free_result(emit_assign(OP_ASSIGN, element));
    }
    destructurings_.pop_back();
}

}  // namespace kiv
