// Serializers, which turn the registered variables into one text and back. Both ways can run script code.
#pragma once

#include "engine/value/string.h"

namespace kiv {

struct Serializer {
    const char* name;
    String (*encode)();

    // A failure destroys the session. The built-in formats never fail: they keep what they could read.
    Status (*decode)(const String& text);
};

extern const Serializer text_serializer;
extern const Serializer binary_serializer;

// For the start-up of other modules. The record must live as long as the process.
Status kiv_session_register_serializer(const Serializer& serializer);

// Ignores case. Null for an unknown name.
const Serializer* kiv_session_find_serializer(std::string_view name);

}  // namespace kiv
