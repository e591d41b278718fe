#include "ext/standard/function_table.h"

#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

// Scripts can see the order.
constexpr FunctionEntry rows[] = {
    {"strrev", fn_strrev},
    {"substr", fn_substr},
    {"str_repeat", fn_str_repeat},
};

}  // namespace

constinit const std::span<const FunctionEntry> standard_functions = rows;

}  // namespace kiv
