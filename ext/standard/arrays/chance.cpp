// Shuffling and picking at random. A seeded script gets the same results every time, so the number and the
// order of the draws matter.
#include <bsd/stdlib.h>

#include "engine/module/parse_args.h"
#include "engine/value/comparisons.h"
#include "ext/standard/arrays/arguments.h"
#include "ext/standard/arrays/functions.h"
#include "ext/standard/math/random.h"

namespace kiv {
namespace {

int kiv_array_random_compare(const void* /*a*/, const void* /*b*/) {
    return kiv_rand() % 2 != 0 ? 1 : -1;
}

// A merge sort that tosses a coin for each comparison. It fails only for lack of memory.
Status shuffle(Array& table) {
    if (table.size() < 2) return Status::ok;
    std::vector<Array::Entry*> entries = table.entries();
    if (mergesort(static_cast<void*>(entries.data()), entries.size(), sizeof(Array::Entry*),
                  kiv_array_random_compare) != 0) {
        return Status::failed;
    }
    table.reorder(entries);
    table.renumber_all();
    return Status::ok;
}

// Selection sampling: the keys come in the table's order.
Array sample_keys(const Array& table, size_t wanted) {
    Array keys;
    size_t available = table.size();
    for (const Array::Entry* entry = table.first(); keys.size() < wanted; entry = Array::after(*entry)) {
        const double chance = static_cast<double>(wanted - keys.size()) / static_cast<double>(available--);
        if (kiv_rand() / (kiv_rand_max + 1.0) < chance) keys.append(entry->key());
    }
    return keys;
}

}  // namespace

void fn_shuffle(Call& call) {
    ArrayRef table;
    call.returns(vorn_parse_args(call, "a/", table) == Status::ok && shuffle(*table) == Status::ok);
}

void fn_array_rand(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const ArrayRef table = first_array(call, Complaint::argument_has_to_be);
    if (!table) return;
    const Long wanted = call.integer_or(1, 1);
    if (wanted < 1 || wanted > std::ssize(*table)) {
        return vorn_report_error(
            Level::warning,
            "Second argument to %s() has to be between 1 and the number of elements in the array",
            call.name());
    }
    Array keys = sample_keys(*table, wanted);
    if (wanted == 1) return call.returns(keys.first()->value->copy());

    // Only a sample that holds the very last key is shuffled.
    const bool holds_last_key = vorn_op_identical(*keys.last()->value, table->last()->key());
    if (holds_last_key && shuffle(keys) != Status::ok) return call.returns(false);
    call.returns(std::move(keys));
}

}  // namespace kiv
