/*
 * Stands in for a web server: the request's variables come from the process environment, its body
 * from standard input, and the response goes to standard output. Both serve and compile fill
 * variables_ before they begin a request, because request_info and the runtime's callbacks read
 * it. Output gathers in unsent_ until it is large enough or flushed, while log messages bypass it.
 * The body is read once and kept for later requests, which only rewind the position.
 */
#include "tests/host/test_server.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/compiler/compile.h"
#include "engine/core/bailout.h"
#include "engine/core/scope_guard.h"
#include "engine/executor/routine.h"
#include "engine/module/functions.h"
#include "engine/value/number_text.h"
#include "main/request/request_cycle.h"
#include "main/request/variables.h"
#include "main/server_api/response_headers.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

// Both the block size for reading the body and the amount of output that sets off a flush.
constexpr size_t transfer_size = 65536;

// Takes a whole "NAME=value" entry, since only its start matters. "PATH_INFO=/x" passes but
// "PATH=/bin" does not, as the prefix includes the underscore.
bool describes_request(std::string_view variable) {
    constexpr std::array prefixes{"CONTENT_", "DOCUMENT_ROOT", "HTTP_",   "PATH_",  "QUERY_STRING",
                                  "REMOTE_",  "REQUEST_",      "SCRIPT_", "SERVER_"};
    return std::ranges::any_of(prefixes, [&](const char* prefix) { return variable.starts_with(prefix); });
}

// A variable that is set but empty gives an empty text, not nullopt.
std::optional<std::string_view> process_variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

std::string read_standard_input() {
    std::string text;
    std::string block(transfer_size, '\0');
    // Ends at the end of input and also on an error, keeping what was read until then.
    for (ssize_t count = 0; (count = read_some(STDIN_FILENO, block)) > 0;) text.append(block, 0, count);
    return text;
}

}  // namespace

void TestServer::collect_variables(const char* script) {
    variables_.clear();
    for (char** next = environ; *next != nullptr; ++next) {
        const std::string_view entry = *next;
        // Cuts at the first sign, so a value may hold others: "HTTP_X=a=b" gives "a=b".
        const size_t sign = entry.find('=');
        if (describes_request(entry)) variables_.emplace(entry.substr(0, sign), entry.substr(sign + 1));
    }
    const std::filesystem::path file = std::filesystem::absolute(script);
    // Assignment overrides the environment here, while the emplace calls below fill in only what
    // it did not supply. REQUEST_METHOD=POST in the environment therefore stays.
    variables_["SCRIPT_FILENAME"] = file;
    variables_.emplace("PATH_TRANSLATED", file);
    // For /tmp/t/a.kiv this is "/a.kiv".
    variables_.emplace("SCRIPT_NAME", "/" / file.filename());
    variables_.emplace("REQUEST_METHOD", "GET");
    variables_.emplace("QUERY_STRING", "");
}

// The at calls throw if a name is absent, so collect_variables must have run. The two credentials
// are read from the process itself, because their names match none of the collected prefixes.
RequestInfo TestServer::request_info() {
    return {
        .method = variables_.at("REQUEST_METHOD"),
        .query_string = variables_.at("QUERY_STRING"),
        .request_uri = variables_.at("SCRIPT_NAME"),
        .translated_path = variables_.at("SCRIPT_FILENAME"),
        .cookie_header = environment_value("HTTP_COOKIE").value_or(""),
        .content_type = environment_value("CONTENT_TYPE"),
        .content_length = read_long(environment_value("CONTENT_LENGTH").value_or("")).value,
        .auth_user = process_variable("KIV_AUTH_USER"),
        .auth_password = process_variable("KIV_AUTH_PW"),
    };
}

void TestServer::serve(const char* script) {
    collect_variables(script);
    default_content_type_ = kiv_default_content_type_text();
    // Lets each script read the same body from its start.
    body_position_ = 0;
    if (kiv_request_begin(request_info()) == Status::ok) kiv_run_primary_script();
    // Called even when the request did not begin. The flush follows it, so output written while
    // the request ends is delivered too.
    kiv_request_end();
    flush();
}

void TestServer::compile(std::span<const char* const> files, bool translates) {
    if (files.empty()) return;
    // A plain request, whose variables give no warnings.
    collect_variables(files.front());
    for (const char* name : {"QUERY_STRING", "HTTP_COOKIE", "CONTENT_TYPE", "CONTENT_LENGTH"})
        variables_.erase(name);
    // request_info needs this name to exist, so it is put back empty after the erasure.
    variables_["QUERY_STRING"] = "";
    variables_["REQUEST_METHOD"] = "GET";
    // The first round only compiles. The second, made when translates is true, compiles the files
    // again in a new request and makes their routines.
    for (int round = 0; round < (translates ? 2 : 1); ++round) {
        body_position_ = 0;
        // Lasts to the end of the round, so what is written while the request ends is dropped as
        // well.
        const ScopedChange dropping(drops_output_, true);
        if (kiv_request_begin(request_info()) == Status::ok) {
            // A bailout leaves only this lambda, so the request is still ended. The files after
            // the one that caused it are passed over in that round.
            vorn_guard([&] {
                for (const char* file : files) {
                    const std::filesystem::path absolute = std::filesystem::absolute(file);
                    std::optional<FileHandle> handle = host.open_file(Path(absolute.string()));
                    std::shared_ptr<OpArray> code = handle ? vorn_compile_file(*handle) : nullptr;
                    if (code != nullptr && round == 1) routine_of(*code);
                }
                if (round == 1) make_routines();
            });
        }
        kiv_request_end();
        // What stayed below the flush size would otherwise come out with the first script served.
        unsent_.clear();
    }
}

// Of every script function and method that the request has.
void TestServer::make_routines() {
    for (const auto& function : vorn_user_functions()) {
        if (function.value.code != nullptr) routine_of(*function.value.code);
    }
    for (const auto& entry : vorn_class_table()) {
        for (const auto& method : entry.value->function_table) {
            if (method.value.code != nullptr) routine_of(*method.value.code);
        }
    }
}

void TestServer::log(std::string_view message) {
    write_all(STDERR_FILENO, std::string(message) + '\n');
}

// Below 65536 gathered bytes this is true without touching standard output, so a failed write
// shows only at a later flush. After 65000 bytes, 600 more set one off.
bool TestServer::write(std::string_view bytes) {
    unsent_ += bytes;
    return unsent_.size() < transfer_size || flush();
}

bool TestServer::flush() {
    if (drops_output_) {
        unsent_.clear();
        return true;
    }
    const bool delivered = write_all(STDOUT_FILENO, unsent_) == unsent_.size();
    // Cleared even after a failed write, so the lost bytes are not tried again.
    unsent_.clear();
    return delivered;
}

// The header block joins the same buffer as the body, which keeps it ahead of the body bytes
// written after it.
Status TestServer::send_headers(const ResponseHeaders& response) {
    if (!prints_headers) return Status::ok;
    unsent_ += "Status: " + std::to_string(response.response_code) + '\n';
    for (const ResponseHeader& header : response.headers) {
        if (header.has_colon()) unsent_.append(header.line.view()).append("\n");
    }
    if (response.content_length)
        unsent_ += "Content-Length: " + std::to_string(*response.content_length) + '\n';
    if (response.send_default_content_type) unsent_ += "Content-type: " + default_content_type_ + '\n';
    unsent_ += '\n';
    return Status::ok;
}

// A body shorter than CONTENT_LENGTH has broken off.
std::optional<size_t> TestServer::read_body(std::span<char> buffer) {
    // An empty input counts as read too, so standard input is not read again.
    if (!body_) body_ = read_standard_input();
    const size_t count = body_->copy(buffer.data(), buffer.size(), body_position_);
    body_position_ += count;
    // With a CONTENT_LENGTH of 10 and 4 bytes of input, a buffer of 8 gives nullopt at once. A
    // buffer of 4 is filled first, and the next call gives nullopt. The comparison is safe for
    // mixed signs: a negative length does not turn into a huge one.
    if (count < buffer.size() && std::cmp_less(body_->size(), request_state->info.content_length))
        return std::nullopt;
    return count;
}

// Looks only in variables_, so what compile erases is gone for the runtime even if the process
// environment has it.
std::optional<std::string_view> TestServer::environment_value(std::string_view name) {
    const auto found = variables_.find(name);
    return found != variables_.end() ? std::optional<std::string_view>(found->second) : std::nullopt;
}

// One name such as "HTTP_A[b]" is enough to make this false.
bool TestServer::server_variables_can_wait() const {
    return std::ranges::none_of(variables_,
                                [](const auto& entry) { return entry.first.find('[') != std::string::npos; });
}

void TestServer::fill_server_variables(Array& target) {
    const VariableTarget variables = VariableTarget::of_request(&target);
    for (const auto& [name, value] : variables_) kiv_variable_register_text(name, value, variables);
    kiv_variable_register_text("KIV_SELF", request_state->info.request_uri, variables);
}

}  // namespace kiv
