// Running a command line through "/bin/sh -c", with a pipe to or from it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "platform/descriptor.h"

namespace kiv {

enum class PipeDirection { from_command, to_command };

// Whoever starts one must wait for it, after closing the pipe.
struct ShellProcess {
    pid_t id;
    Descriptor pipe;
};

// The command gets default signal handling and no descriptor but the three standard ones. None with errno
// set, to EINVAL for a command that holds a NUL.
std::optional<ShellProcess> start_shell_process(std::string_view command, PipeDirection direction);

// The status as wait(2) gives it, or -1 when there is no such child. An interrupt kills the process, so that
// a command that never ends cannot hold the server beyond its time-out.
int wait_for_process(pid_t id);

// The exit code of a process that ended by itself, else the status unchanged.
int decode_wait_status(int status);

}  // namespace kiv
