// Sending mail through the program that `sendmail_path` names.
#pragma once

#include <optional>

#include "engine/value/string.h"

namespace kiv {

// Control bytes in the recipient and the subject become blanks; the message and the extra headers go out as
// they are.
struct Mail {
    String to;
    String subject;
    String message;
    std::optional<String> headers;
    std::optional<String> parameter;  // one more word for the program's command line
};

bool kiv_send_mail(const Mail& mail);

// The row of the information page.
void kiv_mail_info();

}  // namespace kiv
