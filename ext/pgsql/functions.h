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

// Large objects, COPY and asynchronous statements.

// large_objects.cpp
void fn_pg_lo_create(Call& call);
void fn_pg_lo_unlink(Call& call);
void fn_pg_lo_open(Call& call);
void fn_pg_lo_close(Call& call);
void fn_pg_lo_read(Call& call);
void fn_pg_lo_write(Call& call);
void fn_pg_lo_read_all(Call& call);
void fn_pg_lo_seek(Call& call);
void fn_pg_lo_tell(Call& call);
void fn_pg_lo_import(Call& call);
void fn_pg_lo_export(Call& call);

// copy.cpp
void fn_pg_put_line(Call& call);
void fn_pg_end_copy(Call& call);
void fn_pg_copy_to(Call& call);
void fn_pg_copy_from(Call& call);

// async.cpp
void fn_pg_send_query(Call& call);
void fn_pg_get_result(Call& call);
void fn_pg_connection_busy(Call& call);
void fn_pg_cancel_query(Call& call);

}  // namespace kiv
