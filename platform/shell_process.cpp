/*
 * Connects the server to a shell command by a pipe whose far end becomes the command's standard
 * input or output. A start makes the pipe, then spawns the shell with its signals and descriptors
 * reset. The caller uses and closes the pipe, then passes the id to the wait, whose status the
 * decoder turns into an exit code.
 */
#include "platform/shell_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/c_string.h"
#include "platform/interrupt.h"

namespace kiv {
namespace {

// What differs between the server and a command that it starts.
class Spawner {
public:
    Spawner() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // Ignored signals and the signal mask outlive an exec. Without the reset the command would
        // inherit the ignored SIGPIPE of start_shell_process.
        sigset_t signals;
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes_, &signals);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    ~Spawner() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }

    // Gives 0 or an error number. The server and its libraries do not open everything close-on-exec.
    int spawn(pid_t& id, std::string command, int pipe_end, int standard_descriptor) {
        if (const int error = posix_spawn_file_actions_adddup2(&actions_, pipe_end, standard_descriptor)) {
            return error;
        }
        // Comes after the dup2, since it closes the pipe's own descriptor too; the copy on the
        // standard descriptor remains.
        if (const int error = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) {
            return error;
        }
        std::string shell = "sh";
        std::string option = "-c";
        const std::array<char*, 4> arguments{shell.data(), option.data(), command.data(), nullptr};
        return posix_spawn(&id, "/bin/sh", &actions_, &attributes_, arguments.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
};

}  // namespace

std::optional<ShellProcess> start_shell_process(std::string_view command, PipeDirection direction) {
    if (holds_nul(command)) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) return std::nullopt;
    const bool writes = direction == PipeDirection::to_command;
    ShellProcess process{.id = 0, .pipe = Descriptor(ends[writes ? 1 : 0])};
    const Descriptor far_end(ends[writes ? 0 : 1]);

    // A pipe has no MSG_NOSIGNAL. Web servers ignore the signal anyway; other hosts must not die of it
    // either.
    if (writes) std::signal(SIGPIPE, SIG_IGN);

    errno = Spawner().spawn(process.id, std::string(command), far_end.get(),
                            writes ? STDIN_FILENO : STDOUT_FILENO);
    if (errno != 0) return std::nullopt;
    return process;
}

int wait_for_process(pid_t id) {
    int status = 0;
    do {
        // Checked again after each EINTR, so that the signal which brings the request also leads
        // to the kill. The process is still reaped afterwards.
        if (vorn_interrupt_requested != 0) kill(id, SIGKILL);
        if (waitpid(id, &status, 0) == id) return status;
    } while (errno == EINTR);
    return -1;
}

// Exit code 3 arrives as 768 and gives 3. Death by SIGKILL arrives as 9 and stays 9, and the -1 of
// a failed wait also passes unchanged.
int decode_wait_status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : status;
}

}  // namespace kiv
