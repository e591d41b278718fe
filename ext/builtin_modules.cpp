#include "ext/builtin_modules.h"

#include "ext/posix/module.h"
#include "ext/standard/module.h"

namespace kiv {

std::span<const ModuleEntry* const> kiv_builtin_modules() {
    static constexpr const ModuleEntry* modules[] = {
        &standard_module,
        &posix_module,
    };
    return modules;
}

}  // namespace kiv
