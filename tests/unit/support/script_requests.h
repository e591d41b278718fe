// Scripts served one request at a time through the real request cycle, for tests of what a module does
// inside a request: the built-in modules, and a module of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/module/modules.h"
#include "main/server_api/server_module.h"

namespace kiv {

// Keeps what the script prints; the request has no body and no variables.
struct RecordingServer : ServerModule {
    std::string body;

    const char* name() const override { return "test"; }
    const char* display_name() const override { return "Test"; }
    void log(std::string_view /*message*/) override {}

    bool write(std::string_view bytes) override {
        body += bytes;
        return true;
    }

    bool flush() override { return true; }
    Status send_headers(const ResponseHeaders& /*response*/) override { return Status::ok; }
    std::optional<size_t> read_body(std::span<char> /*buffer*/) override { return 0; }
    std::optional<std::string_view> environment_value(std::string_view /*name*/) override { return {}; }
    void fill_server_variables(Array& /*target*/) override {}
};

class ScriptRequests : public testing::Test {
protected:
    // A folder of the test's own holds kiv.ini with `settings`. The runtime starts with the built-in modules
    // and, last, `own_module`.
    void start(std::string_view settings, const ModuleEntry* own_module = nullptr);
    void TearDown() override;

    // Serves "<?kiv " + `code` as one request, and gives what it printed.
    std::string serve(std::string_view code);

    RecordingServer server;
    std::filesystem::path folder;
};

}  // namespace kiv
