// The script functions of the mysql module.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// The result types of the row fetchers: bit 1 keys by column name, bit 2 by column position.
inline constexpr Long mysql_assoc = 1;
inline constexpr Long mysql_num = 2;
inline constexpr Long mysql_both = 3;

// links.cpp
void fn_mysql_connect(Call& call);
void fn_mysql_pconnect(Call& call);
void fn_mysql_close(Call& call);

}  // namespace kiv
