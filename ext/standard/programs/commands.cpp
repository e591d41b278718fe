// Running commands: exec, system, passthru, shell_exec and popen.
#include <cerrno>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/files/stream_calls.h"
#include "ext/standard/programs/functions.h"
#include "ext/standard/programs/pipe_stream.h"
#include "ext/standard/programs/quoting.h"
#include "main/core_settings.h"
#include "main/output/output.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

constexpr int failed_status = -1;
constexpr size_t longest_safe_popen_command = 1023;
constexpr size_t passthru_block_size = 4096;

std::string_view program_part(std::string_view command) {
    return command.substr(0, command.find(' '));
}

// Puts safe_mode_exec_dir in place of all that precedes `slash`.
String in_exec_directory(std::string_view command, size_t slash) {
    const std::string_view directory = core_settings->safe_mode_exec_dir;
    if (slash == std::string_view::npos) return String::concat({directory, "/", command});
    return String::concat({directory, command.substr(slash)});
}

// A relative safe_mode_exec_dir, as the default is, names a folder that the script could make and fill
// itself.
std::shared_ptr<PipeStream> open_if_permitted(std::string_view command, PipeDirection direction) {
    if (core_settings->safe_mode && !core_settings->safe_mode_exec_dir.starts_with('/')) {
        errno = EPERM;
        return nullptr;
    }
    return PipeStream::open(command, direction);
}

// Null after a warning.
std::shared_ptr<PipeStream> start_for_output(String command) {
    if (core_settings->safe_mode) {
        const std::string_view program = program_part(command);
        if (program.find("..") != std::string_view::npos) {
            vorn_report_error(Level::warning, "No '..' components allowed in path");
            return nullptr;
        }
        command = kiv_escape_shell_cmd(in_exec_directory(command, program.rfind('/')));
    }
    std::shared_ptr<PipeStream> pipe = open_if_permitted(command, PipeDirection::from_command);
    if (!pipe) vorn_report_error(Level::warning, "Unable to fork [%s]", command.c_str());
    return pipe;
}

// Has `consume` read the command's output, then stores the exit code in the argument at `status_position`,
// which is the last that the function takes.
template <class Consume>
void kiv_exec(Call& call, size_t status_position, Consume consume) {
    if (call.count() == 0 || !call.expect_args(1, status_position + 1)) return;
    int status = failed_status;
    if (std::shared_ptr<PipeStream> pipe = start_for_output(call[0].to_string())) {
        PipeStream& output = *pipe;
        Value handle = vorn_resource_add(std::move(pipe));
        consume(output);
        handle = Value();
        status = decode_wait_status(PipeStream::last_status());
    }
    if (call.has(status_position)) call.writable(status_position) = status;
}

String without_trailing_space(String line) {
    size_t length = line.size();
    while (length > 0 && ascii::is_space(line[length - 1])) --length;
    line.truncate(length);
    return line;
}

// Hands every line to `take`, and gives the last one as exec and system return it.
template <class Take>
String read_lines(Stream& output, Take take) {
    String last;
    while (std::optional<String> line = output.read_line(unlimited_line)) {
        vorn_poll_interrupt();
        last = std::move(*line);
        take(last);
    }
    return with_runtime_quotes(without_trailing_space(std::move(last)));
}

std::optional<PipeDirection> direction_of_mode(std::string mode) {
    std::erase_if(mode, [](char letter) { return letter == 'b' || letter == 't'; });
    if (mode == "r") return PipeDirection::from_command;
    if (mode == "w") return PipeDirection::to_command;
    return std::nullopt;
}

// Unlike exec, popen does not look at a slash that starts a command with arguments.
String safe_popen_command(std::string_view command) {
    const std::string_view program = program_part(command);
    const size_t slash = program.rfind('/');
    return in_exec_directory(command, slash == 0 && program != command ? std::string_view::npos : slash);
}

}  // namespace

void fn_exec(Call& call) {
    kiv_exec(call, 2, [&](Stream& output) {
        ArrayRef lines;
        if (call.has(1)) {
            if (!call[1].is_array()) call.writable(1) = Array();
            lines = call.writable(1).hold_table();
        }
        call.returns(read_lines(output, [&](const String& line) {
            if (lines) lines->append(without_trailing_space(line));
        }));
    });
}

void fn_system(Call& call) {
    kiv_exec(call, 1, [&](Stream& output) {
        call.returns(read_lines(output, [](const String& line) {
            kiv_output_write(line);
            kiv_server_flush();
        }));
    });
}

void fn_passthru(Call& call) {
    kiv_exec(call, 1, [](Stream& output) { kiv_passthru_stream(output, passthru_block_size); });
}

void fn_shell_exec(Call& call) {
    if (!call.expect_args(1)) return;
    if (core_settings->safe_mode) return call.fail("Cannot execute using backquotes in safe mode");
    const String command = call.string(0);
    const std::shared_ptr<PipeStream> pipe = PipeStream::open(command, PipeDirection::from_command);
    if (!pipe) return call.fail("Unable to execute '%s'", command.c_str());
    call.returns(pipe->read_rest());
    pipe->finish();
}

void fn_popen(Call& call) {
    if (!call.expect_args(2)) return;
    String command = call.string(0);
    const String mode = call.string(1);
    const bool safe_mode = core_settings->safe_mode;
    if (safe_mode) command = safe_popen_command(command);
    const auto fail = [&](int error) {
        call.fail(R"(popen("%s", "%s") - %s)", command.c_str(), mode.c_str(), error_text(error));
    };

    const std::optional<PipeDirection> direction = direction_of_mode(mode.c_str());
    if (!direction) return fail(EINVAL);
    if (safe_mode && command.size() > longest_safe_popen_command) return fail(E2BIG);
    std::shared_ptr<PipeStream> pipe =
        open_if_permitted(safe_mode ? kiv_escape_shell_cmd(command) : command, *direction);
    if (!pipe) return fail(errno);
    call.returns(vorn_resource_add(std::move(pipe)));
}

void fn_pclose(Call& call) {
    if (!call.expect_args(1)) return;
    Resource<PipeStream> pipe = call.resource<PipeStream>(0);
    if (!pipe) return;
    pipe.close();
    pipe = {};  // the status is known only once the last holder has let go
    call.returns(PipeStream::last_status());
}

}  // namespace kiv
