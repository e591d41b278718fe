// The version that scripts and clients see.
#pragma once

namespace kiv {

inline constexpr const char* kiv_version = "4.2.3";

}  // namespace kiv
