// The "gdbm" handler: database files of the GNU dbm library.
#pragma once

#include "ext/dba/handlers.h"

namespace kiv {

// The one optional argument is the permission of a file that it creates, read as a decimal integer.
std::unique_ptr<DbaFile> dba_open_gdbm(const DbaOpening& opening);

}  // namespace kiv
