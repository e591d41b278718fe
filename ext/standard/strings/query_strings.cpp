// Reading a query string into variables, as if it had come with the request.
#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"
#include "main/request/variables.h"

namespace kiv {

void fn_parse_str(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String query = call.string(0);
    if (!call.has(1)) return kiv_parse_query_string(query, {.into_scope = true});

    const ArrayRef variables = (call.writable(1) = Array()).hold_table();
    kiv_parse_query_string(query, {.array = &*variables});
}

}  // namespace kiv
