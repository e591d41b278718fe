// The request that this process is serving, and the ServerModule through which the runtime reaches it.
#include "server/served_request.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/ascii.h"
#include "engine/core/host.h"
#include "main/request/request_arrays.h"
#include "main/request/variables.h"
#include "main/server_api/response_headers.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

request_rec& record() {
    return served_request->record;
}

class ApacheServer final : public ServerModule {
public:
    const char* name() const override { return "apache"; }
    const char* display_name() const override { return "Apache"; }

    void log(std::string_view message) override {
        std::string line(message);
        if (served_request == nullptr) {
            // Apache has reopened stderr, whose buffer every process that it forks would write out again.
            write_all(STDERR_FILENO, line.append("\n"));
        } else {
            kiv_apache_before_server_code();  // the error log's hooks run
            ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, &record(), "%s", line.c_str());
        }
    }

    bool write(std::string_view bytes) override {
        served_request->wrote_body |= !bytes.empty();
        return served_request->body.write(record(), bytes);
    }

    bool flush() override { return served_request->body.flush(record()); }

    // Cookies accumulate and all else replaces, whatever the script asked for.
    bool take_header(const ResponseHeader& header) override {
        if (!header.has_colon()) return true;
        const char* const header_name = pool_copy(record().pool, header.name());
        const char* const value = pool_copy(record().pool, header.value());
        if (ascii::equal_nocase(header_name, "Content-Type")) {
            ap_set_content_type(&record(), value);
        } else if (ascii::equal_nocase(header_name, "Set-Cookie")) {
            apr_table_addn(record().headers_out, header_name, value);
        } else {
            apr_table_setn(record().headers_out, header_name, value);
        }
        return true;
    }

    // Neither text needs a copy, and the name is none of the two that take_header treats apart.
    bool take_lasting_field(const char* name, const char* value) override {
        apr_table_setn(record().headers_out, name, value);
        return true;
    }

    // Apache sends the block with the first bytes that leave its buffers. Its body is held to the length.
    Status send_headers(const ResponseHeaders& response) override {
        record().status = response.response_code;
        if (response.content_length) ap_set_content_length(&record(), *response.content_length);
        return Status::ok;
    }

    // The time that the client takes is not the script's: Apache's own limit applies to each wait.
    std::optional<size_t> read_body(std::span<char> buffer) override {
        if (record().remaining == 0) return 0;
        kiv_apache_before_server_code();  // the input filters run
        served_request->timer->stop();
        size_t filled = 0;
        while (filled < buffer.size() && !served_request->body_broke_off) {
            const long count = ap_get_client_block(&record(), buffer.data() + filled, buffer.size() - filled);
            served_request->body_broke_off = count < 0;
            if (count <= 0) break;
            filled += count;
        }
        served_request->timer->restart();
        if (filled == 0 && served_request->body_broke_off) return std::nullopt;
        return filled;
    }

    std::optional<std::string_view> environment_value(std::string_view variable) override {
        served_request->cgi_variables.add(record());
        return optional_text(apr_table_get(record().subprocess_env, std::string(variable).c_str()));
    }

    void fill_server_variables(Array& array) override {
        served_request->cgi_variables.add(record());
        const VariableTarget target = VariableTarget::of_request(&array);
        const apr_table_t* const starting = served_request->starting_variables;
        const apr_table_t* const variables = starting != nullptr ? starting : record().subprocess_env;
        for_each_entry(variables, [&](std::string_view variable, std::string_view value) {
            kiv_variable_register_text(variable, value, target);
        });
        const std::optional<std::string_view> file_name =
            optional_text(apr_table_get(variables, "SCRIPT_FILENAME"));
        if (file_name && !array.find("PATH_TRANSLATED"))
            kiv_variable_register_text("PATH_TRANSLATED", *file_name, target);
        kiv_variable_register_text("KIV_SELF", record().uri, target);
    }

    // Apache takes PATH from the process's environment.
    void environment_will_change() override { served_request->cgi_variables.add(record()); }

    // While Apache's variables wait, what they will add holds no "[": header names give only letters, digits
    // and underscores.
    bool server_variables_can_wait() const override {
        const auto entries = elements_of<const apr_table_entry_t>(apr_table_elts(record().subprocess_env));
        return std::ranges::none_of(entries, [](const apr_table_entry_t& entry) {
            return entry.key != nullptr && std::strchr(entry.key, '[') != nullptr;
        });
    }
};

// The credentials are not verified: that is the script's job.
void read_basic_credentials(request_rec& request, RequestInfo& info) {
    const char* header = apr_table_get(request.headers_in, "Authorization");
    if (header == nullptr || !ascii::equal_nocase(ap_getword(request.pool, &header, ' '), "Basic")) return;
    const std::string_view credentials = ap_pbase64decode(request.pool, header);
    const size_t colon = credentials.find(':');
    info.auth_user = credentials.substr(0, colon);
    if (colon != std::string_view::npos) info.auth_password = credentials.substr(colon + 1);
    if (request.user == nullptr) {
        served_request->cgi_variables.add(request);  // Apache's REMOTE_USER names only a user that it checked
        request.user = pool_copy(request.pool, *info.auth_user);
        request.ap_auth_type = apr_pstrdup(request.pool, "Basic");
    }
}

}  // namespace

void kiv_apache_before_server_code() {
    ServedRequest& served = *served_request;
    served.cgi_variables.add(served.record);
    if (served.starting_variables == nullptr && kiv_server_array_waits())
        served.starting_variables = apr_table_copy(served.record.pool, served.record.subprocess_env);
    vorn_settle_process();
}

ServerModule& kiv_apache_server() {
    static ApacheServer server;
    return server;
}

RequestInfo kiv_apache_fill_request_info(request_rec& request) {
    RequestInfo info{
        .method = request.method,
        .query_string = text_or_empty(request.args),
        .request_uri = request.uri,
        .translated_path = request.filename,
        .cookie_header = text_or_empty(kiv_apache_cookie_variable(request, served_request->cgi_variables)),
        .content_length = clamp_to_long(request.remaining),
        .response_code = request.status,
    };
    if (info.is_post()) {
        served_request->cgi_variables.add(request);
        info.content_type = optional_text(apr_table_get(request.subprocess_env, "CONTENT_TYPE"));
    }
    if (request.finfo.filetype == APR_REG) info.script_size = request.finfo.size;
    read_basic_credentials(request, info);
    return info;
}

}  // namespace kiv
