// The mathematical constants.
#pragma once

namespace kiv {

void kiv_register_math_constants();

}  // namespace kiv
