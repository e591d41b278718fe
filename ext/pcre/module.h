// Perl-compatible regular expressions: the preg_ functions.
#pragma once

#include "engine/module/modules.h"

namespace kiv {

extern const ModuleEntry pcre_module;

}  // namespace kiv
