#include "ext/standard/programs/pipe_stream.h"

#include <fcntl.h>

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

ProcessLocal<int> pipe_status;

}  // namespace

std::shared_ptr<PipeStream> PipeStream::open(std::string_view command, PipeDirection direction) {
    std::optional<ShellProcess> process = start_shell_process(command, direction);
    return process ? std::make_shared<PipeStream>(std::move(*process), direction) : nullptr;
}

int PipeStream::last_status() {
    return *pipe_status;
}

PipeStream::PipeStream(ShellProcess process, PipeDirection direction)
    : FileStream(std::move(process.pipe), direction == PipeDirection::to_command ? O_WRONLY : O_RDONLY),
      running_(process.id) {}

PipeStream::~PipeStream() {
    if (running_) *pipe_status = finish();
}

int PipeStream::finish() {
    close();
    return wait_for_process(std::exchange(running_, std::nullopt).value());
}

}  // namespace kiv
