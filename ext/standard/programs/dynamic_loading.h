// Modules are built in; none can be loaded at run time.
#pragma once

namespace kiv {

// The line of the information page that says so.
void kiv_dl_info();

}  // namespace kiv
