// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// request_variables.cpp
void fn_import_request_variables(Call& call);

// response.cpp
void fn_header(Call& call);
void fn_setcookie(Call& call);
void fn_headers_sent(Call& call);
void fn_flush(Call& call);

// uploads.cpp
void fn_is_uploaded_file(Call& call);
void fn_move_uploaded_file(Call& call);

}  // namespace kiv
