// The current directory, which a request may change but never leaves changed.
#pragma once

#include "platform/path.h"

namespace kiv {

// chdir(2). False with errno set.
bool kiv_change_directory(const Path& directory);

// The script's directory, for the request's start. Nothing changes when the process stands there already.
void kiv_enter_script_directory(std::string_view directory);

// Goes back to the server's own directory. It costs nothing when there was no change.
void kiv_restore_directory();

}  // namespace kiv
