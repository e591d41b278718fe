// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// environment.cpp
void fn_getenv(Call& call);
void fn_putenv(Call& call);

// error_log.cpp
void fn_error_log(Call& call);

// mail.cpp
void fn_mail(Call& call);
void fn_ezmlm_hash(Call& call);

// process.cpp
void fn_sleep(Call& call);
void fn_usleep(Call& call);
void fn_getmypid(Call& call);
void fn_getmyuid(Call& call);
void fn_getmygid(Call& call);
void fn_getmyinode(Call& call);
void fn_getlastmod(Call& call);
void fn_get_current_user(Call& call);
void fn_not_supported(Call& call);

}  // namespace kiv
