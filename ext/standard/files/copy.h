// Copying a file, in constant memory.
#pragma once

#include "engine/core/types.h"
#include "platform/path.h"

namespace kiv {

struct CopiedFile {
    const Path& name;      // as messages show it
    const Path& admitted;  // what kiv_admit_path or kiv_cwd_resolve made of it
};

// Success means that the destination is complete. Every failure gives a warning, except that the two are one
// file, which is left as it is.
Status kiv_copy_file(CopiedFile source, CopiedFile destination);

}  // namespace kiv
