// A server for tests and benchmarks. The request is described by CGI variables in the environment, its body
// is standard input, the response goes to standard output and the log to standard error.
// KIV_AUTH_USER and KIV_AUTH_PW stand for an Authorization header.
#pragma once

#include <map>
#include <string>

#include "main/server_api/request_state.h"
#include "main/server_api/server_module.h"

namespace kiv {

class TestServer final : public ServerModule {
public:
    // Puts "Status: 200", the header lines and an empty line before each response's body. The body is not
    // held to its Content-Length.
    bool prints_headers = false;

    // Runs the script as one request. Every request has the same variables and body.
    void serve(const char* script);

    // Compiles the files, without running them, in one request whose output is dropped: the code that the
    // process keeps can then stand in for them. With `translates`, a second request like it makes their
    // functions and methods ready to run, so that their kept steps can stand in as well.
    void compile(std::span<const char* const> files, bool translates);

    const char* name() const override { return "kiv-run"; }
    const char* display_name() const override { return "Test host"; }
    void log(std::string_view message) override;
    bool write(std::string_view bytes) override;
    bool flush() override;
    Status send_headers(const ResponseHeaders& response) override;
    std::optional<size_t> read_body(std::span<char> buffer) override;
    std::optional<std::string_view> environment_value(std::string_view name) override;
    void fill_server_variables(Array& target) override;
    bool server_variables_can_wait() const override;

private:
    void collect_variables(const char* script);
    void make_routines();
    RequestInfo request_info();

    std::map<std::string, std::string, std::less<>> variables_;
    std::string default_content_type_;
    std::optional<std::string> body_;
    size_t body_position_ = 0;
    std::string unsent_;
    bool drops_output_ = false;
};

}  // namespace kiv
