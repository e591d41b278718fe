// Output buffering: a stack of levels that collect output, and pass it outwards through their handlers.
#pragma once

#include <concepts>
#include <optional>
#include <span>

#include "engine/value/value.h"

namespace kiv {

// Why a handler is called. Scripts see the bits.
struct OutputMode {
    static constexpr Long start = 1;  // the level's first call, together with one of the others
    static constexpr Long cont = 2;
    static constexpr Long end = 4;

    Long bits;

    bool is_first() const { return (bits & start) != 0; }
    bool is_last() const { return (bits & end) != 0; }
};

// The text to pass on, or nothing to pass `text` as it is.
using NativeOutputHandler = std::optional<String> (*)(const String& text, OutputMode mode);

struct OutputBuffer {
    String text;
    size_t chunk_size = 0;  // unless 0, the level is flushed whenever it holds this much
    ValueRef script_handler;
    NativeOutputHandler native_handler = nullptr;
    String handler_name;
    bool removable = true;  // otherwise a script can discard or end the level only once it has been flushed
    bool started = false;   // it has been flushed
};

// The open levels, outermost first. Valid until the next output.
std::span<const OutputBuffer> kiv_output_buffers();

// The first step of every write. False when no level is open.
bool kiv_output_buffer_append(std::string_view bytes);

// While a handler runs, what is printed is dropped, and levels can be neither opened, flushed nor ended.
bool kiv_output_handler_is_running();

// Fails while a handler runs. A chunk size below 1 means none.
Status kiv_output_buffer_start(ValueRef script_handler = {}, Long chunk_size = 0, bool removable = true);

// Gives the innermost level, if there is one, a native handler.
void kiv_output_buffer_set_internal_handler(NativeOutputHandler handler, const char* name, bool removable);

// Opens a level beneath all the others, for a handler that must see the output as it leaves, such as one that
// compresses it. For request start-up, before anything has been sent; fails while a handler runs.
Status kiv_output_buffer_start_outermost(NativeOutputHandler handler, const char* name, Long chunk_size,
                                         bool removable);

// What becomes of a handler's result. The handler runs in either case.
enum class Delivery { discard, send };

// These two act on the innermost level. They fail without one, and while a handler runs.
Status kiv_output_buffer_flush(Delivery delivery);
Status kiv_output_buffer_end(Delivery delivery);

// After a bailout it can be called again, and then gets further.
void kiv_output_buffer_end_all(Delivery delivery);

// Forgets every level and its text, and runs no handler.
void kiv_output_buffer_drop_all();

// For an error that is about to end the script: a running handler is taken off its level, so that the message
// gets out.
void kiv_output_abandon_handler();

void kiv_output_define_constants();

// The two halves of kiv_output_capture.
void kiv_output_capture_begin();
String kiv_output_capture_end();

// What `print` writes; it works inside a handler too. A bailout leaves the level open, so that the text and
// the fatal message are sent when the request ends.
String kiv_output_capture(std::invocable auto print) {
    kiv_output_capture_begin();
    print();
    return kiv_output_capture_end();
}

}  // namespace kiv
