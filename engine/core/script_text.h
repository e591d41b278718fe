// What a script's text is read from: any of the runtime's streams.
#pragma once

#include "engine/value/string.h"

namespace kiv {

// Letting go of the last holder closes it.
class ScriptText {
public:
    virtual ~ScriptText() = default;

    // All that is left.
    virtual String read_rest() = 0;
};

}  // namespace kiv
