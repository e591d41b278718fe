// The pass that makes code run fast. Scripts cannot tell whether it is on.
#pragma once

#include <memory>

namespace kiv {

struct FastCode;
struct Routine;

// For tests, which run every script both ways. Not to be changed during a request.
inline constinit bool vorn_optimizes_code = true;

// For tests too: code that gains nothing by it is translated as well, so that the steps meet every case that
// the scripts of the tests make.
inline constinit bool vorn_optimizes_all_code = false;

// Rewrites the routine's instructions, and makes steps of them, or gives null for code that would not gain by
// it. Its frame must have been laid out.
std::shared_ptr<FastCode> vorn_optimize(Routine& routine);

}  // namespace kiv
