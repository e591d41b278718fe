// What the ftp URL opener and the ftp module both know of the protocol (RFC 959).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr std::uint16_t ftp_default_port = 21;

// As a server wrote them, so either may exceed a byte.
struct PortHalves {
    std::uint32_t high;
    std::uint32_t low;
};

struct FtpReply {
    int code = 0;      // 0 when none came
    std::string text;  // what follows the code and its blank, up to a NUL

    // None for any line but the last of a reply.
    static std::optional<FtpReply> of_line(std::string_view line);

    bool is_completion() const { return code / 100 == 2; }
    bool is_intermediate() const { return code / 100 == 3; }
    bool is_refusal() const { return code / 100 == 5; }
    bool starts_transfer() const { return code == 125 || code == 150; }
    bool completes_transfer() const { return code == 226 || code == 250; }

    // The text from its first digit on.
    std::string_view figures() const;

    // Of a reply to PASV. The host that it names is ignored, or a server could aim us at any other.
    std::optional<PortHalves> passive_port() const;

    // Of a reply to EPSV.
    std::optional<std::uint16_t> extended_passive_port() const;
};

}  // namespace kiv
