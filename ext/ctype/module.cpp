// The classes are those of the locale in force.
#include "ext/ctype/module.h"

#include <algorithm>
#include <cctype>

#include "engine/module/parse_args.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// An integer is the code of one byte. Nothing is converted, and the empty string is in every class.
template <int (*classify)(int)>
bool is_in_class(const Value& value) {
    const auto is_member = [](unsigned char byte) { return classify(byte) != 0; };
    if (value.is_string()) return std::ranges::all_of(value.as_view(), is_member);
    return value.is_long() && std::in_range<unsigned char>(value.as_long()) && classify(value.as_long()) != 0;
}

template <int (*classify)(int)>
void test_class(Call& call) {
    ValueRef value;
    if (vorn_parse_args(call, "z", value) != Status::ok) return;
    call.returns(is_in_class<classify>(*value));
}

constexpr FunctionEntry functions[] = {
    {"ctype_alnum", test_class<std::isalnum>},   {"ctype_alpha", test_class<std::isalpha>},
    {"ctype_cntrl", test_class<std::iscntrl>},   {"ctype_digit", test_class<std::isdigit>},
    {"ctype_lower", test_class<std::islower>},   {"ctype_graph", test_class<std::isgraph>},
    {"ctype_print", test_class<std::isprint>},   {"ctype_punct", test_class<std::ispunct>},
    {"ctype_space", test_class<std::isspace>},   {"ctype_upper", test_class<std::isupper>},
    {"ctype_xdigit", test_class<std::isxdigit>},
};

void info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"ctype functions", "enabled (experimental)"}});
}

}  // namespace

const ModuleEntry ctype_module{.name = "ctype", .functions = functions, .info = info};

}  // namespace kiv
