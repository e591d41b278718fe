#include "main/output/buffering.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/scope_guard.h"
#include "engine/core/unit_state.h"
#include "engine/module/callback.h"
#include "engine/module/constants.h"
#include "main/output/output.h"

namespace kiv {
namespace {

struct BufferStack {
    std::vector<OutputBuffer> levels;

    // While a handler runs, the count of the levels up to its own; else 0. These neither take output nor
    // change. Only a capture can open a level above them.
    size_t frozen = 0;

    bool has_live_level() const { return levels.size() > frozen; }
};

RequestLocal<BufferStack> stack;

String name_of_handler(const ValueRef& handler) {
    if (handler && handler->is_string()) return handler->as_string().up_to_nul();
    return handler && handler->is_array() ? "array is not supported yet" : "default output handler";
}

OutputBuffer new_level(ValueRef handler, Long chunk_size, bool removable) {
    String name = name_of_handler(handler);
    return {.chunk_size = static_cast<size_t>(std::max(chunk_size, 0)),
            .script_handler = std::move(handler),
            .handler_name = std::move(name),
            .removable = removable};
}

void push_level(ValueRef handler, Long chunk_size, bool removable) {
    stack->levels.push_back(new_level(std::move(handler), chunk_size, removable));
}

OutputBuffer pop_level() {
    OutputBuffer level = std::move(stack->levels.back());
    stack->levels.pop_back();
    return level;
}

// Only false lets the text pass: a handler that returns nothing empties it.
std::optional<String> call_script_handler(const Value& handler, const String& text, OutputMode mode) {
    std::array<ValueRef, 2> arguments{text, mode.bits};
    const ValueRef result = vorn_call_function_ex(handler, arguments, Separation::allowed);
    if (!result || result->is_false()) return std::nullopt;
    return result->to_string();
}

// What the innermost level's handler makes of its text.
String handled_text(Long reason) {
    const OutputBuffer level = stack->levels.back();
    if (level.native_handler == nullptr && !level.script_handler) return level.text;

    const OutputMode mode{reason | (level.started ? 0 : OutputMode::start)};
    stack->frozen = stack->levels.size();
    const ScopeExit after_bailout(kiv_output_abandon_handler);
    const std::optional<String> result = level.native_handler != nullptr
                                             ? level.native_handler(level.text, mode)
                                             : call_script_handler(*level.script_handler, level.text, mode);
    stack->frozen = 0;
    return result.value_or(level.text);
}

// True when the level is then due for a flush.
bool collect(OutputBuffer& level, std::string_view bytes) {
    level.text += bytes;
    return level.chunk_size != 0 && level.text.size() >= level.chunk_size;
}

// The same for the level that is innermost now; without one, the bytes go to the server.
bool pass_outwards(std::string_view bytes) {
    if (!stack->levels.empty()) return collect(stack->levels.back(), bytes);
    kiv_output_write_past_buffers(bytes);
    return false;
}

bool can_drain() {
    return !stack->levels.empty() && !kiv_output_handler_is_running();
}

}  // namespace

// A stack that was never made is empty, and the end of a request that opened no level leaves it unmade.
std::span<const OutputBuffer> kiv_output_buffers() {
    const BufferStack* used = stack.if_used();
    return used != nullptr ? std::span<const OutputBuffer>(used->levels) : std::span<const OutputBuffer>();
}

bool kiv_output_buffer_append(std::string_view bytes) {
    BufferStack* used = stack.if_used();
    if (used == nullptr || used->levels.empty()) return false;
    if (!used->has_live_level()) return true;
    if (collect(used->levels.back(), bytes)) kiv_output_buffer_flush(Delivery::send);
    return true;
}

bool kiv_output_handler_is_running() {
    return stack->frozen != 0;
}

Status kiv_output_buffer_start(ValueRef script_handler, Long chunk_size, bool removable) {
    if (kiv_output_handler_is_running()) return Status::failed;
    push_level(std::move(script_handler), chunk_size, removable);
    return Status::ok;
}

void kiv_output_buffer_set_internal_handler(NativeOutputHandler handler, const char* name, bool removable) {
    if (!stack->has_live_level()) return;
    OutputBuffer& level = stack->levels.back();
    level.native_handler = handler;
    level.handler_name = name;
    level.removable = removable;
}

Status kiv_output_buffer_start_outermost(NativeOutputHandler handler, const char* name, Long chunk_size,
                                         bool removable) {
    if (kiv_output_handler_is_running()) return Status::failed;
    OutputBuffer level = new_level({}, chunk_size, removable);
    level.native_handler = handler;
    level.handler_name = name;
    stack->levels.insert(stack->levels.begin(), std::move(level));
    return Status::ok;
}

// A flushed level is off the stack while its result goes to the next one, which may be due in turn. This is a
// loop because a script can open more levels than the native stack has frames.
Status kiv_output_buffer_flush(Delivery delivery) {
    if (!can_drain()) return Status::failed;
    std::vector<OutputBuffer> flushed;
    for (bool due = true; due;) {
        const String result = handled_text(OutputMode::cont);
        flushed.push_back(pop_level());
        due = delivery == Delivery::send && pass_outwards(result);
    }
    for (; !flushed.empty(); flushed.pop_back()) {
        OutputBuffer& level = stack->levels.emplace_back(std::move(flushed.back()));
        level.text.truncate(0);
        level.started = true;
    }
    return Status::ok;
}

Status kiv_output_buffer_end(Delivery delivery) {
    if (!can_drain()) return Status::failed;
    const String result = handled_text(OutputMode::end);
    pop_level();
    if (delivery == Delivery::send && pass_outwards(result)) kiv_output_buffer_flush(Delivery::send);
    return Status::ok;
}

void kiv_output_buffer_end_all(Delivery delivery) {
    while (can_drain()) kiv_output_buffer_end(delivery);
}

void kiv_output_buffer_drop_all() {
    if (BufferStack* used = stack.if_used()) *used = {};
}

void kiv_output_abandon_handler() {
    if (!kiv_output_handler_is_running()) return;
    stack->levels.resize(std::exchange(stack->frozen, 0));
    stack->levels.back().script_handler = {};
    stack->levels.back().native_handler = nullptr;
}

void kiv_output_define_constants() {
    vorn_register_long_constants({
        {"KIV_OUTPUT_HANDLER_START", OutputMode::start},
        {"KIV_OUTPUT_HANDLER_CONT", OutputMode::cont},
        {"KIV_OUTPUT_HANDLER_END", OutputMode::end},
    });
}

void kiv_output_capture_begin() {
    push_level({}, 0, true);
}

// An error handler that ran meanwhile may have ended the level, or opened another.
String kiv_output_capture_end() {
    return stack->has_live_level() ? pop_level().text : String();
}

}  // namespace kiv
