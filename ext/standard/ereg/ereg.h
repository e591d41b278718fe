// What the standard module's hooks need of the POSIX regular-expression functions.
#pragma once

namespace kiv {

// One row of an open information table.
void kiv_ereg_info();

}  // namespace kiv
