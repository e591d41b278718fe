// The content handlers: scripts, highlighted source, and executable HTML files.
#include "server/handlers.h"

#include "engine/executor/run_scripts.h"
#include "engine/module/directives.h"
#include "main/core_settings.h"
#include "main/highlight_colors.h"
#include "main/request/request_cycle.h"
#include "main/server_api/response_headers.h"
#include "server/body_length.h"
#include "server/directory_settings.h"
#include "server/script_module.h"
#include "server/served_request.h"

namespace kiv {
namespace {

enum class Content { script, source, html, other };

// Found once the server has registered every filter, at each reading of the configuration.
constinit const ap_filter_rec_t* byte_range_filter = nullptr;

// Under AddType, Apache names the handler after the content type.
Content content_of(const request_rec& request) {
    const std::string_view handler = text_or_empty(request.handler);
    if (handler == "application/x-httpd-kiv") return Content::script;
    if (handler == "application/x-httpd-kiv-source") return Content::source;
    return handler == "text/html" ? Content::html : Content::other;
}

bool is_executable(const request_rec& request) {
    return request.finfo.filetype != APR_NOFILE && (request.finfo.protection & APR_UEXECUTE) != 0;
}

int decline_allowing_all_methods(request_rec& request) {
    request.allowed |= 0xffff;
    return DECLINED;
}

void set_default_content_type(request_rec& request) {
    ap_set_content_type(&request, pool_copy(request.pool, kiv_default_content_type_text()));
}

// The status is 404 while the file is being opened, because any message about a failure sends the headers.
void show_source(const Path& name) {
    request_state->during_request_startup = false;
    const Long usual_code = std::exchange(kiv_response_headers().response_code, HTTP_NOT_FOUND);
    std::optional<FileHandle> file = host.open_file(name);
    if (!file) return host.message(HostMessage::failed_highlight_open, name.shown());
    kiv_response_headers().response_code = usual_code;
    vorn_highlight_source_string(file->source(), kiv_load_highlight_colors());
}

// What is left of the request, such as its shutdown functions, gets the time once more.
void log_time_out(request_rec& request) {
    if (vorn_interrupt_requested == 0) return;
    ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, &request, "Kiv: %s ran longer than the server's Timeout",
                  request.filename);
    served_request->timed_out = true;
    served_request->timer->restart();
}

// A page that the Timeout cut short must not pass for a whole one, which a cache could keep. Once anything
// has gone to the client, only the log can tell. The status that the script chose would make Apache's page
// tell of that status instead.
int answer_after_run(request_rec& request) {
    if (!served_request->timed_out || served_request->wrote_body || request.sent_bodyct != 0) return OK;
    request.status = HTTP_OK;
    return HTTP_INTERNAL_SERVER_ERROR;
}

int kiv_apache_run_request(request_rec& request, Content content) {
    if (kiv_request_begin(kiv_apache_fill_request_info(request)) == Status::ok) {
        if (content == Content::source) {
            vorn_guard([&] { show_source(Path(request.filename)); });
        } else {
            kiv_run_primary_script();
        }
    }
    log_time_out(request);
    kiv_request_end();
    log_time_out(request);
    return answer_after_run(request);
}

// As ap_remove_output_filter_byhandle does, without its search for the handle: the first of the kind goes.
void remove_output_filter(ap_filter_t* filters, const ap_filter_rec_t* kind) {
    for (ap_filter_t* filter = filters; filter != nullptr; filter = filter->next) {
        if (filter->frec == kind) return ap_remove_output_filter(filter);
    }
}

void prepare_response(request_rec& request) {
    if (apache_settings->last_modified != 0) {
        ap_update_mtime(&request, request.finfo.mtime);
        ap_set_last_modified(&request);
        ap_set_etag(&request);
    }
    set_default_content_type(request);
    // Otherwise Apache would wait for all of a refused body before it sent the page that says so.
    if (request.remaining > core_settings->post_max_size) request.connection->keepalive = AP_CONN_CLOSE;
    // A Range header must not cut what a script prints. A sub-request's body is framed by the request that
    // includes it.
    if (request.main == nullptr) {
        remove_output_filter(request.output_filters, byte_range_filter);
        kiv_apache_hold_body_to_length(request);
    }
}

int kiv_apache_handle_request(request_rec& request, Content content) {
    if (request.method_number == M_OPTIONS) return decline_allowing_all_methods(request);
    if (request.finfo.filetype == APR_NOFILE) return DECLINED;

    kiv_apache_apply_settings(request);
    if (content == Content::html && apache_settings->xbithack == 0)
        return decline_allowing_all_methods(request);
    if (apache_settings->engine == 0) {
        set_default_content_type(request);
        return decline_allowing_all_methods(request);
    }
    if (const int refusal = ap_setup_client_block(&request, REQUEST_CHUNKED_ERROR); refusal != OK)
        return refusal;

    prepare_response(request);
    served_request->cgi_variables.owe(request);
    served_request->timer.emplace(std::chrono::microseconds(request.server->timeout));
    return kiv_apache_run_request(request, content);
}

int handle_outermost(request_rec& request, Content content) {
    ServedRequest served{request};
    const ScopedChange serving(served_request, &served);
    int answer = HTTP_INTERNAL_SERVER_ERROR;
    vorn_guard([&] { answer = kiv_apache_handle_request(request, content); });
    served.body.finish(request, answer, served.cgi_variables);
    vorn_guard(vorn_ini_deactivate);
    if (served.ends_process) {
        request.connection->keepalive = AP_CONN_CLOSE;
        raise(SIGUSR1);  // Apache's own signal to leave after the request
    }
    return answer;
}

// The file runs as an include of the running script, with that script's settings, even if it was meant to be
// shown as source.
int handle_nested(request_rec& request, Content content) {
    if (content == Content::html && apache_settings->xbithack == 0)
        return decline_allowing_all_methods(request);
    BailoutRelay* const relay = served_request->sub_request_relay;
    if (relay == nullptr) {
        // An output filter has made this request in the middle of a write.
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, &request,
                      "Kiv: only virtual() can run %s within another script", request.filename);
        return HTTP_INTERNAL_SERVER_ERROR;
    }
    const ScopedChange taken(served_request->sub_request_relay, nullptr);
    const Path name(text_or_empty(request.filename));
    relay->run([&] { vorn_run_scripts(ScriptKind::include, {&name, 1}); });
    return OK;
}

}  // namespace

void kiv_apache_find_filters() {
    byte_range_filter = ap_get_output_filter_handle("BYTERANGE");
    kiv_apache_find_protocol_filters();
}

int kiv_apache_handler(request_rec* request) {
    const Content content = content_of(*request);
    if (content == Content::other) return DECLINED;
    if (content == Content::html && !is_executable(*request)) return decline_allowing_all_methods(*request);
    return served_request == nullptr ? handle_outermost(*request, content) : handle_nested(*request, content);
}

}  // namespace kiv
