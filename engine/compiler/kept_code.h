// Compiled files kept in the process from one request to the next, so that an unchanged file is not read or
// compiled again.
//
// An entry is found by the file's resolved path and by the directives that change what compiling makes, and
// holds only while the file's device, inode, size and times are those it was compiled with. Only a file
// that compiled without a single report is kept, and only once its times lie a moment in the past: a file
// written twice within one tick of the file system's clock would keep its times.
#pragma once

#include <memory>

#include "engine/compiler/compile_log.h"
#include "engine/core/host.h"

namespace kiv {

// Null when nothing kept stands for the file as it is now. Otherwise the classes are made and the
// declarations bound, as compiling would have done. The code's file name is its opened path, and lives until
// the request's memory has been swept.
std::shared_ptr<OpArray> vorn_kept_code_reuse(const FileHandle& file);

// Keeps the code of a file that has just compiled from `source_size` bytes, if it may be kept.
void vorn_kept_code_keep(const FileHandle& file, size_t source_size, const OpArray& code,
                         const CompileLog& log);

// The descriptor of a file whose kept code has stood in for its text. Closing it costs a system call, more
// than the rest of a small page's start, so it stays open while nothing could tell (`unsettled.kept_file`):
// it is closed before anything that names or opens a file, starts a program or runs the server's code, and
// the server closes it once its response has gone, or at the latest when the next request starts.
void vorn_kept_code_hold_file(Descriptor file);

// Closes the descriptor that is held, if any.
void vorn_kept_code_close_file();

// Lets go of what the request's code pointed at. Called once no request memory is left.
void vorn_kept_code_request_swept();

// For tests: how often kept code has stood in for compiling in this process.
std::uint64_t vorn_kept_code_reuses();

}  // namespace kiv
