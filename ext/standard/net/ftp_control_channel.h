// The control connection of an FTP client, which the ftp module and the ftp URL opener share.
#pragma once

#include "ext/standard/net/ftp_protocol.h"
#include "platform/sockets.h"

namespace kiv {

// Commands go out, and replies come in. Never bails out, so that a destructor can use it: an interrupt makes
// the wait fail, and the script ends once the function that waited has returned.
class FtpControlChannel {
public:
    explicit FtpControlChannel(Descriptor socket, TimeLimit limit = std::nullopt)
        : timeout(limit), socket_(std::move(socket)) {}

    // Fails, having sent nothing, for an argument that would not stay on its line or a line over the buffer.
    bool send(std::string_view command, std::string_view argument = "");

    // Sends a command and reads its reply. The code is 0 when either fails.
    const FtpReply& ask(std::string_view command, std::string_view argument = "");
    const FtpReply& read_reply();

    // Its text is that of the last reply that did come.
    const FtpReply& reply() const { return reply_; }

    // Bounds each single wait.
    TimeLimit timeout;

private:
    std::optional<std::string> read_line();

    Descriptor socket_;
    std::string pending_;  // received, but not yet taken as a line
    FtpReply reply_;
};

}  // namespace kiv
