// Apache's CGI variables of the served request, which wait, where nothing could tell, until something could
// read the table that holds them.
#pragma once

#include "server/apache.h"

namespace kiv {

// ap_add_common_vars and ap_add_cgi_vars fill the request's table of variables from the request itself, which
// no script can change, and from the process's PATH, and merge them with what the table holds before them.
// Added later, they make the same table, so long as nothing has read or changed the table, PATH or the
// request's user in between: so they wait until something could (a script's look at them, putenv, Apache's
// hooks or filters, the error log, Kiv's own record of a Basic user), and at the latest until the end of the
// response has passed Apache's own protocol filters, which read none of them, before Apache logs the request.
//
// They are added at once where adding them later could be told apart: a request with a body, which Apache's
// input filters read when the body is discarded, or a POST, whose content type the request needs at once; a
// path info, for which Apache makes a sub-request; a sub-request; and a server that looks up the client's
// host name or identity, which a later lookup would delay past the response.
class CgiVariables {
public:
    // In place of adding them, where Apache's handlers do.
    void owe(request_rec& request);

    // Before anything reads or changes the request's table of variables.
    void add(request_rec& request) {
        if (owed_) add_owed(request);
    }

    bool owed() const { return owed_; }

private:
    void add_owed(request_rec& request);

    bool owed_ = false;
};

void kiv_apache_add_cgi_variables_now(request_rec& request);

// At each reading of the configuration, once every module has registered its filters.
void kiv_apache_find_protocol_filters();

// True when every filter of the chain is one of Apache's own protocol filters, which read no CGI variable and
// run no code that could tell what the process holds.
bool kiv_apache_only_protocol_filters(const ap_filter_t* filters);

// HTTP_COOKIE as the table holds it once the variables are in. While they wait, it is taken from the headers
// where they give the same: with one Cookie header or none, and no variable of that name already.
const char* kiv_apache_cookie_variable(request_rec& request, CgiVariables& variables);

}  // namespace kiv
