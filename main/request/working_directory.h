// The current directory, which a request may change but never leaves changed.
#pragma once

#include "platform/path.h"

namespace kiv {

// chdir(2). False with errno set.
bool kiv_change_directory(const Path& directory);

enum class Entry { now, when_it_matters };

// The script's directory, for the request's start. Nothing changes when the process stands there already.
// Entered when it matters, the directory waits until something could tell where the process stands
// (`unsettled.directory`), and need never be entered.
void kiv_enter_script_directory(std::string_view directory, Entry entry);

// Enters the directory that waits.
void kiv_settle_directory();

// Goes back to the server's own directory, and drops one that waits. It costs nothing when there was no
// change.
void kiv_restore_directory();

}  // namespace kiv
