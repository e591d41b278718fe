#include "ext/standard/net/ftp_protocol.h"

#include <array>

#include "engine/core/ascii.h"
#include "engine/value/number_text.h"
#include "platform/c_string.h"

namespace kiv {

std::optional<FtpReply> FtpReply::of_line(std::string_view line) {
    constexpr size_t code_length = 3;
    const std::string_view code = line.substr(0, code_length);
    if (!std::ranges::all_of(code, ascii::is_digit) || !line.substr(code.size()).starts_with(' ')) {
        return std::nullopt;
    }
    return FtpReply{read_long(code).value, std::string(up_to_nul(line).substr(code_length + 1))};
}

std::string_view FtpReply::figures() const {
    return {std::ranges::find_if(text, ascii::is_digit), text.end()};
}

std::optional<PortHalves> FtpReply::passive_port() const {
    if (code != 227) return std::nullopt;
    std::string_view rest = figures();
    std::array<std::uint32_t, 6> numbers{};  // four of the host, two of the port
    for (size_t index = 0; index < numbers.size(); ++index) {
        if (index > 0) {
            if (!rest.starts_with(',')) return std::nullopt;
            rest.remove_prefix(1);
        }
        const Reading<std::uint32_t> number = read_unsigned(rest);
        if (number.length == 0) return std::nullopt;
        numbers[index] = number.value;
        rest.remove_prefix(number.length);
    }
    return PortHalves{numbers[4], numbers[5]};
}

std::optional<std::uint16_t> FtpReply::extended_passive_port() const {
    std::string_view rest = text;
    for (int bars = 0; bars < 3; ++bars) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(bar + 1);
    }
    return static_cast<std::uint16_t>(read_long(rest).value);
}

}  // namespace kiv
