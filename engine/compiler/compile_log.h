// What compiling a file did that depends on the request's functions and classes, or changes them, in order.
//
// Kept code is reused only where each of these would come out the same again, and replays the changes.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "engine/compiler/op_array.h"

namespace kiv {

struct CompileLog {
    // A call to a function known at that point is compiled by what its parameters take.
    struct FunctionLookup {
        String name;
        std::optional<std::vector<Passing>> arg_types;  // none when the function was unknown
    };

    // A class is made as its declaration begins, with the members of a parent that is known by then.
    struct ClassBegun {
        ClassEntry* entry;
        String parent_name;  // in lower case; empty without a parent
        bool parent_found;
        std::vector<std::pair<bool, String>> members;  // whether it is a method, and its key, in order
    };

    // A declaration at the top level is bound as soon as it has been compiled, if it can be.
    struct EarlyBinding {
        Declaration declaration;
        bool bound;
    };

    std::vector<std::variant<FunctionLookup, ClassBegun, EarlyBinding>> events;
};

}  // namespace kiv
