// What a C library writes for the response, such as an image or a document.
//
// The library's write function appends to memory, where nothing can report, run an output handler or bail out
// across the library's frames; the bytes go through the output layer in one piece once the library has
// returned:
//
//     LibraryRelay relay;
//     LibraryOutput output(relay);
//     if (relay.call(image, [&] { return encode(*image, write_to, &output); })) output.send();
//
// where `write_to` calls output.write. A write that fails (the bytes would pass the largest size) is taken up
// by the relay, which ends the script once the library has returned.
#pragma once

#include <string_view>

#include "engine/module/library_relay.h"
#include "engine/value/string.h"

namespace kiv {

class LibraryOutput {
public:
    explicit LibraryOutput(LibraryRelay& relay) : relay_(relay) {}

    // For the library's write function. False when the library should stop writing.
    bool write(std::string_view bytes) {
        return relay_.note([&] { bytes_.append(bytes); });
    }

    // After the library has returned. Writing can run output handlers, and can end the script.
    void send();

private:
    LibraryRelay& relay_;
    String bytes_;
};

}  // namespace kiv
