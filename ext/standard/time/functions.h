// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// date_format.cpp
void fn_date(Call& call);
void fn_gmdate(Call& call);
void fn_strftime(Call& call);
void fn_gmstrftime(Call& call);

// date_parser.cpp
void fn_strtotime(Call& call);

// time_parts.cpp
void fn_time(Call& call);
void fn_microtime(Call& call);
void fn_gettimeofday(Call& call);
void fn_mktime(Call& call);
void fn_gmmktime(Call& call);
void fn_checkdate(Call& call);
void fn_getdate(Call& call);
void fn_localtime(Call& call);

}  // namespace kiv
