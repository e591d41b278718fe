// The script functions of the pgsql module.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// The result types of the row fetchers: bit 1 keys by column name, bit 2 by column position.
inline constexpr Long pgsql_assoc = 1;
inline constexpr Long pgsql_num = 2;
inline constexpr Long pgsql_both = 3;

// Links, statements and results.

// links.cpp
void fn_pg_connect(Call& call);
void fn_pg_pconnect(Call& call);
void fn_pg_close(Call& call);

// link_functions.cpp
void fn_pg_dbname(Call& call);
void fn_pg_last_error(Call& call);
void fn_pg_options(Call& call);
void fn_pg_port(Call& call);
void fn_pg_tty(Call& call);
void fn_pg_host(Call& call);
void fn_pg_last_notice(Call& call);
void fn_pg_connection_status(Call& call);
void fn_pg_connection_reset(Call& call);
void fn_pg_trace(Call& call);
void fn_pg_untrace(Call& call);
void fn_pg_client_encoding(Call& call);
void fn_pg_set_client_encoding(Call& call);

// queries.cpp
void fn_pg_query(Call& call);
void fn_pg_num_rows(Call& call);
void fn_pg_num_fields(Call& call);
void fn_pg_affected_rows(Call& call);
void fn_pg_last_oid(Call& call);
void fn_pg_result_status(Call& call);
void fn_pg_result_error(Call& call);
void fn_pg_free_result(Call& call);

// results.cpp
void fn_pg_fetch_row(Call& call);
void fn_pg_fetch_array(Call& call);
void fn_pg_fetch_object(Call& call);
void fn_pg_fetch_result(Call& call);
void fn_pg_field_prtlen(Call& call);
void fn_pg_field_is_null(Call& call);
void fn_pg_field_name(Call& call);
void fn_pg_field_size(Call& call);
void fn_pg_field_type(Call& call);
void fn_pg_field_num(Call& call);

}  // namespace kiv
