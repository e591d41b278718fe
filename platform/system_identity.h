// What the kernel tells of the machine that runs the program.
#pragma once

#include <string>

namespace kiv {

// The system that this layer is written for.
inline constexpr const char* operating_system = "Linux";

// The system's name, the host's name, the kernel's release and version and the hardware, one blank between
// each: what `uname -snrvm` prints. Empty when the kernel will not say.
std::string system_identity();

}  // namespace kiv
