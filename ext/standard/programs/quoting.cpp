#include "ext/standard/programs/quoting.h"

#include "engine/module/call.h"
#include "ext/standard/programs/functions.h"

namespace kiv {
namespace {

// The empty text gives null, not two quotes.
void quote_argument(Call& call, String (*quote)(std::string_view)) {
    if (!call.expect_at_least(1)) return;
    const String text = call[0].to_string();
    if (!text.empty()) call.returns(quote(text));
}

}  // namespace

String kiv_escape_shell_cmd(std::string_view text) {
    constexpr std::string_view special = "\n\"#$&'()*;<>?[]\\^`{}|~\xff";
    String escaped;
    escaped.reserve(text.size());
    for (const char byte : text) {
        if (special.find(byte) != std::string_view::npos) escaped += '\\';
        escaped += byte;
    }
    return escaped;
}

String kiv_escape_shell_arg(std::string_view text) {
    String quoted = "'";
    for (const char byte : text) {
        if (byte == '\'') quoted += "'\\'";
        quoted += byte;
    }
    quoted += '\'';
    return quoted;
}

void fn_escapeshellcmd(Call& call) {
    quote_argument(call, kiv_escape_shell_cmd);
}

void fn_escapeshellarg(Call& call) {
    quote_argument(call, kiv_escape_shell_arg);
}

}  // namespace kiv
