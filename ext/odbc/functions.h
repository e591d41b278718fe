// The script functions of the odbc module.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// links.cpp
void fn_odbc_connect(Call& call);
void fn_odbc_pconnect(Call& call);
// Several link ids can share one persistent connection; closing the id that last connected to it
// is what closes it for good.
void fn_odbc_close(Call& call);
void fn_odbc_close_all(Call& call);

// errors.cpp
void fn_odbc_error(Call& call);
// The message text, where odbc_error gives the SQL state of the same error.
void fn_odbc_errormsg(Call& call);

// statements.cpp
void fn_odbc_prepare(Call& call);
void fn_odbc_exec(Call& call);
void fn_odbc_cursor(Call& call);
void fn_odbc_next_result(Call& call);
void fn_odbc_free_result(Call& call);
void fn_odbc_num_rows(Call& call);
void fn_odbc_commit(Call& call);
void fn_odbc_rollback(Call& call);
void fn_odbc_autocommit(Call& call);
void fn_odbc_setoption(Call& call);

// execute.cpp
void fn_odbc_execute(Call& call);

// fetching.cpp
void fn_odbc_fetch_row(Call& call);
// Writes the row through its second argument, so that one has to reach it as a variable, not as a
// copy.
void fn_odbc_fetch_into(Call& call);
void fn_odbc_result(Call& call);
// Uses up the rows that are left, so a fetch after it does not start over.
void fn_odbc_result_all(Call& call);

// fields.cpp
void fn_odbc_num_fields(Call& call);
void fn_odbc_field_name(Call& call);
void fn_odbc_field_type(Call& call);
void fn_odbc_field_len(Call& call);
void fn_odbc_field_scale(Call& call);
void fn_odbc_field_num(Call& call);
// This and odbc_longreadlen set one result, or the defaults when the first argument converts to 0.
void fn_odbc_binmode(Call& call);
void fn_odbc_longreadlen(Call& call);

// catalog.cpp
void fn_odbc_tables(Call& call);
void fn_odbc_columns(Call& call);
void fn_odbc_columnprivileges(Call& call);
void fn_odbc_tableprivileges(Call& call);
void fn_odbc_primarykeys(Call& call);
void fn_odbc_foreignkeys(Call& call);
void fn_odbc_procedures(Call& call);
void fn_odbc_procedurecolumns(Call& call);
void fn_odbc_specialcolumns(Call& call);
void fn_odbc_statistics(Call& call);
void fn_odbc_gettypeinfo(Call& call);

}  // namespace kiv
