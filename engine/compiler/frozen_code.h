// Compiled code of a file in process memory, and the making of a request's own code from it.
//
// A frozen file holds what compiling made and what it did to the request's functions and classes, in order
// (see CompileLog). Thawing does those things again and builds op arrays equal to the ones that compiling
// the same text would build now, if each recorded lookup and binding would come out the same: `still_holds`
// says whether they would. Texts are pooled, so that the names that shared their bytes share them again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/compile_log.h"

namespace kiv {

struct FrozenValue {
    Type type = Type::null;
    Long number = 0;          // of an integer or a boolean
    double real = 0;          // of a real
    std::uint32_t index = 0;  // into the texts for a string or a constant, into the arrays for an array
};

struct FrozenElement {
    std::optional<std::uint32_t> text;  // a text key; else an index
    Long index = 0;
    bool key_names_constant = false;
    FrozenValue value;
};

struct FrozenArray {
    std::vector<FrozenElement> elements;
    Long next_free_key = 0;
};

struct FrozenCode;

struct FrozenFunction {
    std::unique_ptr<FrozenCode> code;
    std::optional<std::uint32_t> static_variables;  // into the arrays
};

struct FrozenDeclaration {
    std::uint32_t name = 0;
    std::optional<FrozenFunction> function;
    std::optional<std::uint32_t> class_number;
    std::uint32_t missing_parent = 0;
};

// Its slots are packed, so that running it need not pack them each time.
struct FrozenCode {
    std::vector<Instruction> instructions;
    std::uint32_t slot_count = 0;
    std::vector<FrozenValue> literals;
    std::vector<LoopEntry> loops;
    std::vector<FrozenDeclaration> declarations;
    Long first_line = 0;
    bool uses_globals = false;
    bool names_deferred_globals = false;
    std::optional<std::uint32_t> static_variables;
    std::optional<std::uint32_t> function_name;
    std::vector<Passing> arg_types;
    bool returns_reference = false;
    std::uint32_t steps_slot = 0;  // its own in FrozenFile::kept_steps
};

struct FrozenMember {
    std::uint32_t name = 0;
    std::optional<FrozenFunction> method;  // else a property
    FrozenValue property;
};

struct FrozenClass {
    std::uint32_t name = 0;
    std::uint32_t parent_name = 0;  // an empty text without a parent
    bool parent_found = false;
    std::vector<FrozenMember> members;
};

struct FrozenEvent {
    enum class Kind : std::uint8_t { function_lookup, class_begun, early_binding };

    Kind kind = Kind::function_lookup;
    std::uint32_t name = 0;                         // of a lookup
    std::optional<std::vector<Passing>> arg_types;  // of a lookup that found the function
    std::uint32_t class_number = 0;                 // of a class
    std::optional<FrozenDeclaration> declaration;   // of a binding
    bool bound = false;                             // of a binding
};

struct FrozenFile {
    std::vector<std::string> texts;
    std::vector<FrozenArray> arrays;
    std::vector<FrozenClass> classes;
    std::vector<FrozenEvent> events;
    FrozenCode code;
    bool repeats_texts = false;  // some text stands in it more than once
    size_t bytes = 0;            // about what it all takes, without the kept steps

    // For each code in it, which every request that thaws it shares.
    std::shared_ptr<std::vector<KeptStepsSlot>> kept_steps;
};

// What the kept steps of the file's codes take.
size_t vorn_kept_steps_bytes(const FrozenFile& file);

// None when the code holds something that has no frozen form, or has been run already.
std::optional<FrozenFile> vorn_freeze_code(const OpArray& code, const CompileLog& log);

// Whether thawing now would give what compiling now would.
bool vorn_frozen_code_still_holds(const FrozenFile& file);

// Makes the classes, binds the declarations and gives the file's code, named `file_name`.
std::shared_ptr<OpArray> vorn_thaw_code(const FrozenFile& file, const char* file_name);

}  // namespace kiv
