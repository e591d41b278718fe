// The browser-capabilities file, which the `browscap` directive names and get_browser consults.
#pragma once

namespace kiv {

// Reads the file, once for the life of the process.
void kiv_browscap_startup();

}  // namespace kiv
