// New arrays that hold the contents of one array in another order or under other keys.
#include "engine/module/parse_args.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/building.h"
#include "ext/standard/arrays/constants.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/strings/letter_case.h"

namespace kiv {

void fn_array_values(Call& call) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_array(call, Complaint::argument_should_be);
    if (!table) return;
    Array values = array_for(table->size());
    for (const Array::Entry& element : *table) values.append(element.value);
    call.returns(std::move(values));
}

void fn_array_reverse(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const ArrayRef table = first_array(call, Complaint::argument_should_be);
    if (!table) return;
    const bool keeps_keys = call.boolean_or(1, false);
    Array reversed = array_for(table->size());
    for (const Array::Entry* element = table->last(); element != nullptr; element = Array::before(*element)) {
        if (keeps_keys) {
            reversed.add_absent(element->key(), element->value);
        } else {
            add_renumbered(reversed, *element);
        }
    }
    call.returns(std::move(reversed));
}

void fn_array_chunk(Call& call) {
    ArrayRef table;
    Long size = 0;
    bool keeps_keys = false;
    if (vorn_parse_args(call, "al|b", table, size, keeps_keys) != Status::ok) return;
    if (size < 1)
        return vorn_report_error(Level::warning, "%s() expects the size parameter to be > 0", call.name());

    Array chunks;
    Array chunk;
    for (const Array::Entry& element : *table) {
        chunk.add_absent(keeps_keys ? KeyView(element.key()) : KeyView(chunk.size()), element.value);
        if (std::ssize(chunk) == size) chunks.append(std::exchange(chunk, {}));
    }
    if (!chunk.empty()) chunks.append(std::move(chunk));
    call.returns(std::move(chunks));
}

void fn_array_flip(Call& call) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_table(call);
    if (!table) return call.returns(false);
    Array flipped;
    for (const Array::Entry& element : *table) {
        if (const std::optional<Key> key = key_named_by(*element.value)) {
            flipped.set(*key, element.key());
        } else {
            vorn_report_error(Level::warning, "Can only flip STRING and INTEGER values!");
        }
    }
    call.returns(std::move(flipped));
}

void fn_array_count_values(Call& call) {
    if (!call.expect_args(1)) return;
    const ArrayRef table = first_array(call, Complaint::argument_should_be);
    if (!table) return;
    Array counts;
    for (const Array::Entry& element : *table) {
        const std::optional<Key> key = key_named_by(*element.value);
        if (!key) {
            vorn_report_error(Level::warning, "Can only count STRING and INTEGER values!");
        } else if (const ValueRef* count = counts.find(*key)) {
            **count = (*count)->as_long() + 1;
        } else {
            counts.add_absent(*key, 1);
        }
    }
    call.returns(std::move(counts));
}

void fn_array_change_key_case(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const auto fold =
        call.integer_or(1, case_lower) == case_lower ? kiv_lowercase_buffer : kiv_uppercase_buffer;
    const ArrayRef table = first_array(call, Complaint::wrong_datatype);
    if (!table) return call.returns(false);
    Array folded = array_for(table->size());
    for (const Array::Entry& element : *table) {
        const Key& key = element.key();
        folded.set(key.is_index() ? key : Key(fold(key.text())), element.value);
    }
    call.returns(std::move(folded));
}

}  // namespace kiv
