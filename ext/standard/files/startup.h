// The constants and the class of the file and directory functions.
#pragma once

namespace kiv {

void kiv_file_startup();
void kiv_dir_startup();

}  // namespace kiv
