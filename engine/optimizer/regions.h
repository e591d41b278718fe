// Cutting code into regions: runs of instructions that only look, and then a core that acts on what they saw.
#pragma once

#include "engine/executor/instructions.h"
#include "engine/optimizer/simplify.h"

namespace kiv {

// What a region's core does. Most cores are one instruction; the comments give the longer ones.
enum class Form : std::uint8_t {
    plain,
    compute,  // an instruction that only looks, whose result a later region needs
    branch,   // a test or none, any negations, a conditional jump
    jump,
    assign,
    assign_result,  // an operator, the write fetch of a local, an assignment
    assign_member,  // the write fetch of a member, an assignment
    compound_assign,
    increment,
    bind_outer,  // the three instructions of `global $x` or `static $x`
    unset_member,
    concat,
    string_init,
    string_add,
    echo,
    copy,
    array_element,
    foreach_start,
    foreach_next,  // up to the release of the pair
    each_next,     // from sending the array to each() up to the loop's test
    release_loop,
    prepare_call,
    new_object,  // up to preparing the constructor
    send,
    send_reference,
    call,
    send_and_call,  // the by-value sending of the last argument to a script function, and the call
    receive_default,
    return_value,
};

struct Region {
    Form form;
    std::uint32_t start;
    std::uint32_t core;
    std::uint32_t end;  // one past the last instruction
};

// In order. No jump leads into the middle of one, and none has more lookers than a frame has registers.
std::vector<Region> find_regions(const Routine& routine, const Callees& callees);

// A fetch whose result is a location that may be written, or removed from.
constexpr bool reaches(Opcode opcode) {
    if (!is_fetch(opcode)) return false;
    const FetchMode mode = fetch_mode(opcode);
    return mode == FetchMode::write || mode == FetchMode::read_write || mode == FetchMode::unset;
}

constexpr bool is_test(Opcode opcode) {
    return is_comparison(opcode) || opcode == OP_ISSET_OR_EMPTY || opcode == OP_SWITCH_CASE;
}

}  // namespace kiv
