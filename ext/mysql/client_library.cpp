// The client library's functions that the mysql module calls, and its start.
#include "ext/mysql/client_library.h"

#include <mysql.h>

namespace kiv {
namespace {

// Escaping reads the default character set, which only this sets.
bool start_client_library() {
    // Zero is the library's success code, so the comparison turns it into true for a good start.
    // The arguments 0 and null pass no options, which only an embedded server would take.
    return mysql_library_init(0, nullptr, nullptr) == 0;
}

}  // namespace

// The paired _start and _cont names are the non-blocking halves of one call: MysqlConnection
// starts it, then continues it whenever the socket is ready, until it is done. mysql_server_init
// has to be listed although no code here spells it, because mysql_library_init is a macro for it.
KIV_DEFERRED_LIBRARY(mariadb_library, "libmariadb.so.3", start_client_library, mysql_affected_rows,
                     mysql_close, mysql_data_seek, mysql_eof, mysql_errno, mysql_error, mysql_escape_string,
                     mysql_fetch_field, mysql_fetch_lengths, mysql_fetch_row, mysql_fetch_row_cont,
                     mysql_fetch_row_start, mysql_field_count, mysql_field_seek, mysql_free_result,
                     mysql_get_client_info, mysql_get_host_info, mysql_get_proto_info, mysql_get_server_info,
                     mysql_get_socket, mysql_get_timeout_value_ms, mysql_init, mysql_insert_id,
                     mysql_list_dbs, mysql_list_fields, mysql_list_tables, mysql_more_results,
                     mysql_next_result_cont, mysql_next_result_start, mysql_num_fields, mysql_num_rows,
                     mysql_optionsv, mysql_real_connect, mysql_real_query_cont, mysql_real_query_start,
                     mysql_select_db, mysql_server_end, mysql_server_init, mysql_stat, mysql_store_result,
                     mysql_store_result_cont, mysql_store_result_start, mysql_use_result)

}  // namespace kiv
