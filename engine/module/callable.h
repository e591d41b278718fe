// Whether a Value names something that can be called: a function, or a pair of an object or class and a
// method.
#pragma once

#include "engine/value/value.h"

namespace kiv {

struct FunctionRecord;

// Null when there is no such function or method.
const FunctionRecord* vorn_find_callable(const Value& callable);

enum class CallableTest { exists, syntax_only };

bool vorn_is_callable(const Value& callable, CallableTest test = CallableTest::exists);

// As messages name it: "function", "class::method", or the printable form of anything else.
String vorn_callable_name(const Value& callable);

}  // namespace kiv
