// The script functions of the mysql module.
#pragma once

#include "engine/module/call.h"

namespace kiv {

// The result types of the row fetchers: bit 1 keys by column name, bit 2 by column position.
inline constexpr Long mysql_assoc = 1;
inline constexpr Long mysql_num = 2;
// Both bits together, 1 + 2 = 3, so a row is keyed by name and by position.
inline constexpr Long mysql_both = 3;

// links.cpp
void fn_mysql_connect(Call& call);
// Falls back to an ordinary link of the request when the settings disallow persistent ones; the
// fourth argument, which asks for a new link, counts only in that case.
void fn_mysql_pconnect(Call& call);
// Without an argument it lets go of the default link. The id closes once its last holder has let
// go, so a link still in a script variable stays open.
void fn_mysql_close(Call& call);

// queries.cpp
void fn_mysql_select_db(Call& call);
void fn_mysql_create_db(Call& call);
void fn_mysql_drop_db(Call& call);
void fn_mysql_query(Call& call);
// An unbuffered result reads through the connection's handle until its last row, so the connection
// must not be replaced by a fresh one before then.
void fn_mysql_unbuffered_query(Call& call);
void fn_mysql_db_query(Call& call);
void fn_mysql_list_dbs(Call& call);
void fn_mysql_list_tables(Call& call);
void fn_mysql_list_fields(Call& call);
void fn_mysql_error(Call& call);
void fn_mysql_errno(Call& call);
void fn_mysql_affected_rows(Call& call);
void fn_mysql_insert_id(Call& call);
void fn_mysql_get_client_info(Call& call);
void fn_mysql_get_host_info(Call& call);
void fn_mysql_get_proto_info(Call& call);
void fn_mysql_get_server_info(Call& call);
void fn_mysql_escape_string(Call& call);

// results.cpp
void fn_mysql_result(Call& call);
void fn_mysql_num_rows(Call& call);
void fn_mysql_num_fields(Call& call);
void fn_mysql_fetch_row(Call& call);
void fn_mysql_fetch_assoc(Call& call);
void fn_mysql_fetch_array(Call& call);
void fn_mysql_fetch_object(Call& call);
void fn_mysql_data_seek(Call& call);
void fn_mysql_fetch_lengths(Call& call);
void fn_mysql_fetch_field(Call& call);
void fn_mysql_field_seek(Call& call);
void fn_mysql_field_name(Call& call);
void fn_mysql_field_table(Call& call);
void fn_mysql_field_len(Call& call);
void fn_mysql_field_type(Call& call);
void fn_mysql_field_flags(Call& call);
void fn_mysql_free_result(Call& call);

}  // namespace kiv
