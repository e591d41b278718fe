// The script's side of output buffering.
#include "main/output/buffering.h"

#include "engine/module/call.h"
#include "ext/standard/output/functions.h"
#include "main/output/output.h"

namespace kiv {
namespace {

const OutputBuffer* active_level() {
    const std::span<const OutputBuffer> levels = kiv_output_buffers();
    return levels.empty() ? nullptr : &levels.back();
}

// These two give a notice when they answer false.
bool has_level(const Call& call, const char* complaint) {
    if (active_level() != nullptr) return true;
    vorn_report_error(Level::notice, "%s() failed to %s", call.name(), complaint);
    return false;
}

bool can_delete_level(const Call& call, const char* complaint = "delete buffer. No buffer to delete.") {
    if (!has_level(call, complaint)) return false;
    const OutputBuffer& level = *active_level();
    // A native handler that must stay keeps state which the rest of the response depends on.
    if (level.removable || (level.started && level.native_handler == nullptr)) return true;
    vorn_report_error(Level::notice, "%s() failed to delete buffer %s.", call.name(),
                      level.handler_name.c_str());
    return false;
}

void describe(const OutputBuffer& level, Array& status) {
    status.set("type", level.native_handler != nullptr ? 0 : 1);
    status.set("status", level.started ? OutputMode::start : 0);
    status.set("name", level.handler_name);
    status.set("del", level.removable);
}

Array status_of_active_level() {
    Array status;
    status.set("level", kiv_output_buffers().size());
    if (const OutputBuffer* level = active_level()) describe(*level, status);
    return status;
}

Array status_of_all_levels() {
    Array all;
    for (const OutputBuffer& level : kiv_output_buffers()) describe(level, all.append(Array())->table());
    return all;
}

}  // namespace

void fn_ob_start(Call& call) {
    if (!call.expect_args(0, 3)) return;
    const Long chunk_size = call.integer_or(1, 0);
    const bool removable = call.boolean_or(2, true);
    const ValueRef handler = call.has(0) ? ValueRef::holding(call.writable(0)) : ValueRef();
    if (kiv_output_buffer_start(handler, chunk_size, removable) != Status::ok) {
        kiv_output_buffer_drop_all();
        vorn_fatal_error("Cannot use output buffering in output buffering display handlers");
    }
    call.returns(true);
}

void fn_ob_flush(Call& call) {
    if (!call.expect_args(0)) return;
    call.returns(has_level(call, "flush buffer. No buffer to flush.") &&
                 kiv_output_buffer_flush(Delivery::send) == Status::ok);
}

void fn_ob_clean(Call& call) {
    if (!call.expect_args(0)) return;
    call.returns(can_delete_level(call) && kiv_output_buffer_flush(Delivery::discard) == Status::ok);
}

void fn_ob_end_flush(Call& call) {
    if (!call.expect_args(0)) return;
    call.returns(can_delete_level(call, "delete and flush buffer. No buffer to delete or flush.") &&
                 kiv_output_buffer_end(Delivery::send) == Status::ok);
}

void fn_ob_end_clean(Call& call) {
    if (!call.expect_args(0)) return;
    call.returns(can_delete_level(call) && kiv_output_buffer_end(Delivery::discard) == Status::ok);
}

void fn_ob_get_contents(Call& call) {
    if (!call.expect_args(0)) return;
    const OutputBuffer* level = active_level();
    call.returns(level != nullptr ? Value(level->text) : Value(false));
}

void fn_ob_get_length(Call& call) {
    if (!call.expect_args(0)) return;
    const OutputBuffer* level = active_level();
    call.returns(level != nullptr ? Value(level->text.size()) : Value(false));
}

void fn_ob_get_level(Call& call) {
    if (call.expect_args(0)) call.returns(kiv_output_buffers().size());
}

void fn_ob_get_status(Call& call) {
    if (!call.expect_args(0, 1)) return;
    call.returns(call.boolean_or(0, false) ? status_of_all_levels() : status_of_active_level());
}

void fn_ob_implicit_flush(Call& call) {
    if (call.expect_args(0, 1)) kiv_output_set_implicit_flush(call.integer_or(0, 1) != 0);
}

}  // namespace kiv
