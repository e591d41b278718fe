// The script functions of the dba module.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// databases.cpp
void fn_dba_open(Call& call);
void fn_dba_popen(Call& call);
void fn_dba_close(Call& call);

// functions.cpp
void fn_dba_exists(Call& call);
void fn_dba_fetch(Call& call);
void fn_dba_insert(Call& call);
void fn_dba_replace(Call& call);
void fn_dba_delete(Call& call);
void fn_dba_firstkey(Call& call);
void fn_dba_nextkey(Call& call);
void fn_dba_optimize(Call& call);
void fn_dba_sync(Call& call);

}  // namespace kiv
