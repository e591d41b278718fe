// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// ereg.cpp
void fn_ereg(Call& call);
void fn_eregi(Call& call);
void fn_ereg_replace(Call& call);
void fn_eregi_replace(Call& call);
void fn_split(Call& call);
void fn_spliti(Call& call);
void fn_sql_regcase(Call& call);

}  // namespace kiv
