#include "ext/standard/net/ftp_control_channel.h"

#include <array>

#include "ext/standard/net/url_openers.h"

namespace kiv {
namespace {

// Of a command or a line of a reply, with its line end.
constexpr size_t line_capacity = 4096;

}  // namespace

bool FtpControlChannel::send(std::string_view command, std::string_view argument) {
    const bool fits = command.size() + argument.size() + sizeof " \r\n" <= line_capacity;
    if (!fits || !stays_on_one_line(argument)) return false;
    std::string line(command);
    if (!argument.empty()) line.append(" ").append(argument);
    return send_all(socket_.get(), line.append("\r\n"), timeout);
}

const FtpReply& FtpControlChannel::ask(std::string_view command, std::string_view argument) {
    reply_.code = 0;
    return send(command, argument) ? read_reply() : reply_;
}

const FtpReply& FtpControlChannel::read_reply() {
    reply_.code = 0;
    while (const std::optional<std::string> line = read_line()) {
        if (std::optional<FtpReply> reply = FtpReply::of_line(*line)) return reply_ = std::move(*reply);
    }
    return reply_;
}

// CR and LF each end a line. The empty one between the two is no reply, and so does no harm. A line that
// overflows the buffer is a failure, rather than pieces of which one could pass for a reply.
std::optional<std::string> FtpControlChannel::read_line() {
    size_t end = 0;
    while ((end = pending_.find_first_of("\r\n")) == std::string::npos) {
        if (pending_.size() == line_capacity) {
            pending_.clear();
            return std::nullopt;
        }
        std::array<char, line_capacity> block;
        const ssize_t count =
            receive_some(socket_.get(), {block.data(), line_capacity - pending_.size()}, timeout);
        if (count <= 0) return std::nullopt;
        pending_.append(block.data(), static_cast<size_t>(count));
    }
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
}

}  // namespace kiv
