// The stream to or from a running command.
#pragma once

#include <memory>

#include "main/files/file_stream.h"
#include "platform/shell_process.h"

namespace kiv {

class PipeStream final : public FileStream {
public:
    // Null with errno set.
    static std::shared_ptr<PipeStream> open(std::string_view command, PipeDirection direction);

    // The raw status of the last pipe that was destroyed without `finish`, as one behind a resource is.
    static int last_status();

    PipeStream(ShellProcess process, PipeDirection direction);
    ~PipeStream() override;

    const char* type_name() const override { return "pipe"; }
    void forget_end() override {}

    // Closes the pipe, waits for the command and gives its raw status. Nothing but destruction may follow.
    int finish();

private:
    std::optional<pid_t> running_;
};

}  // namespace kiv
