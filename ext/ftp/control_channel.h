// The control connection of the FTP client: commands go out, and replies come in.
#pragma once

#include "ext/standard/net/ftp_protocol.h"

namespace kiv {

class FtpControlChannel {
public:
    FtpControlChannel(Descriptor socket, std::chrono::seconds limit)
        : timeout(limit), socket_(std::move(socket)) {}

    // Sends a command and reads its reply. The code is 0 when either fails.
    const FtpReply& ask(std::string_view command, std::string_view argument = "");
    const FtpReply& read_reply();

    // Its text is that of the last reply that did come.
    const FtpReply& reply() const { return reply_; }

    // Bounds each single wait, those of a data connection too.
    std::chrono::seconds timeout;

private:
    std::optional<std::string> read_line();

    Descriptor socket_;
    std::string pending_;  // received, but not yet taken as a line
    FtpReply reply_;
};

}  // namespace kiv
