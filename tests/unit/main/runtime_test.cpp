// What only a server can bring about: restarts, per-directory settings and clients that go away.
#include "main/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/module/directives.h"
#include "ext/builtin_modules.h"
#include "ext/session/serializer.h"
#include "ext/session/session.h"
#include "ext/session/trans_sid.h"
#include "main/request/request_cycle.h"
#include "main/request/special_queries.h"
#include "main/server_api/response_headers.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Plays the web server: what a request sends piles up in body, and what it logs in log_lines, one
// line per message. With client_gone set, write still keeps the bytes but reports failure, so a
// test sees exactly what was offered before the runtime noticed.
struct RecordingServer : ServerModule {
    std::string body;
    std::string log_lines;
    bool client_gone = false;

    const char* name() const override { return "test"; }
    const char* display_name() const override { return "Test"; }
    void log(std::string_view message) override { log_lines.append(message).append("\n"); }

    bool write(std::string_view bytes) override {
        body += bytes;
        return !client_gone;
    }

    // The mark goes into the body itself, so one string comparison covers both the output and
    // where the flushes fell in it.
    bool flush() override {
        body += "<flush>";
        return true;
    }

    Status send_headers(const ResponseHeaders& /*response*/) override { return Status::ok; }
    std::optional<size_t> read_body(std::span<char> /*buffer*/) override { return 0; }
    std::optional<std::string_view> environment_value(std::string_view /*name*/) override { return {}; }
    void fill_server_variables(Array& /*target*/) override {}
};

// Gives each test a running runtime and a directory of its own, with kiv.ini at the top and the
// script in site/.
class Runtime : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, hence a string that can be written to.
        std::string pattern = fs::temp_directory_path() / "kiv-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = fs::canonical(pattern);
        fs::create_directory(folder / "site");
        start("");
    }

    // The runtime stops before its directory disappears, and KIVRC is unset so that it does not go
    // on naming a removed directory.
    void TearDown() override {
        kiv_runtime_shutdown();
        unsetenv("KIVRC");
        fs::remove_all(folder);
    }

    // Can be called again within a test: SetUp has already started a runtime by then, so the old
    // one is shut down first. On the call from SetUp that shutdown has nothing of this test's to
    // stop.
    void start(std::string_view configuration, const ModuleEntry* own_module = nullptr) {
        kiv_runtime_shutdown();
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // start-up reads it.
        std::ofstream(folder / "kiv.ini") << configuration;
        setenv("KIVRC", folder.c_str(), 1);
        ASSERT_EQ(kiv_runtime_startup(server, kiv_builtin_modules(), own_module), Status::ok);
    }

    // Serves one whole request. If the request cannot begin, the script is skipped but
    // kiv_request_end still runs. The exchange empties body for the next run, while log_lines and
    // client_gone carry over.
    std::string run(std::string_view code, std::string_view query = "") {
        const std::string script = folder / "site/script.kiv";
        std::ofstream(script) << "<?kiv " << code;
        const RequestInfo info{.method = "GET", .query_string = query, .translated_path = script};
        if (kiv_request_begin(info) == Status::ok) kiv_run_primary_script();
        kiv_request_end();
        return std::exchange(server.body, "");
    }

    // The fatal assertion returns from this function only; a refused setting fails the test but
    // does not stop it.
    static void configure(std::string_view name, std::string_view value, IniAccess access) {
        ASSERT_EQ(vorn_ini_alter(name, value, access, IniStage::activate), Status::ok);
    }

    RecordingServer server;
    fs::path folder;
};

TEST_F(Runtime, StartsAfreshAfterShutdown) {
    const std::string_view code = "echo 1 / 3, @strrev('ab'), KIV_SAPI, count($_GET);";
    start("precision=2\ndisable_functions=strrev\n");
    // 0.33 is a third at two digits, the disabled strrev adds nothing, "test" is the server
    // module's name and 1 counts the query's single variable.
    EXPECT_EQ(run(code, "a"), "0.33test1");
    start("");
    EXPECT_EQ(run(code), "0.33333333333333batest0");
    EXPECT_EQ(server.log_lines, "");
}

TEST_F(Runtime, AModuleThatFailsToStartARequestLeavesTheProcessServing) {
    // Static, because TearDown shuts the runtime down after the test body's locals are gone.
    static const ModuleEntry failing{.name = "kiv_test_failing",
                                     .request_startup = [] { return Status::failed; }};
    start("display_startup_errors=1\nhtml_errors=0", &failing);
    const std::string warned =
        "\nWarning: request_startup() for kiv_test_failing module failed in Unknown on line 0\n";
    EXPECT_EQ(run("echo 'ran';"), warned + "ran");
    // The second request warns again, so the failure of the first neither switched the module off
    // nor stopped later requests.
    EXPECT_EQ(run("echo 'again';"), warned + "again");
}

TEST_F(Runtime, FlushesOnlyAfterTheHeadersAndForgetsImplicitFlush) {
    // The first flush() leaves no mark because nothing has been sent yet. After
    // ob_implicit_flush() the echo of b brings its own flush; the next request's echo does not.
    EXPECT_EQ(run("flush(); echo 'a'; flush(); ob_implicit_flush(); echo 'b';"), "a<flush>b<flush>");
    EXPECT_EQ(run("echo 'a';"), "a");
}

TEST_F(Runtime, LostClientEndsTheScriptUnlessThatIsIgnored) {
    const std::string_view code = "echo 'a'; echo 'b'; error_log('status ' . connection_status());";
    server.client_gone = true;
    EXPECT_EQ(run(code), "a");
    EXPECT_EQ(server.log_lines, "");
    // Now the script runs on and logs status 1. Yet b stays out of the body, although write would
    // have kept it: after one failed write, no further output is handed to the server.
    configure("ignore_user_abort", "1", IniAccess::per_directory);
    EXPECT_EQ(run(code), "a");
    server.client_gone = false;
    EXPECT_EQ(run(code), "ab");
    EXPECT_EQ(server.log_lines, "status 1\nstatus 0\n");
}

TEST_F(Runtime, OnlyTheAdministratorMayLogOutsideTheBaseDirectory) {
    // Sets the log file with the given rights, confines the script to its own directory and logs
    // one line.
    const auto log_to = [&](const std::string& file, IniAccess access) {
        configure("error_log", file, access);
        configure("open_basedir", ".", IniAccess::system);
        run("error_log('line');");
    };
    // The folder is the parent of site/, so this file lies outside the base directory and the line
    // falls back to the server's log.
    log_to(folder / "user.log", IniAccess::per_directory);
    EXPECT_FALSE(fs::exists(folder / "user.log"));
    EXPECT_EQ(server.log_lines, "line\n");
    // A relative name is taken from the script's directory, which is within the base.
    log_to("user.log", IniAccess::per_directory);
    EXPECT_TRUE(fs::exists(folder / "site/user.log"));
    log_to(folder / "admin.log", IniAccess::system);
    EXPECT_TRUE(fs::exists(folder / "admin.log"));
}

TEST_F(Runtime, OtherModulesCanAddSessionFormatsAndAdaptUrls) {
    static constexpr Serializer picky{"picky", [] { return String(); },
                                      [](const String&) { return Status::failed; }};
    start("html_errors=0\nsession.save_path=" + folder.string());
    // Eight registrations succeed and the ninth fails. The same serializer fills a slot each time,
    // so duplicates are not merged.
    for (int free_slots = 8; free_slots >= 0; --free_slots) {
        EXPECT_EQ(kiv_session_register_serializer(picky), free_slots > 0 ? Status::ok : Status::failed);
    }
    // The handler is found although its name is given in capitals. Its decoder always fails, which
    // must destroy the session and leave no file for it.
    const std::string output =
        run("ini_set('session.serialize_handler', 'PICKY'); session_start();", "KIVSESSID=a");
    EXPECT_TRUE(
        output.starts_with("\nWarning: Failed to decode session object. Session has been destroyed."));
    EXPECT_FALSE(fs::exists(folder / "sess_a"));

    // This request is driven by hand, since the URL function is called from C++ between its begin
    // and end. Before the session starts there is nothing to add; afterwards the id goes in ahead
    // of the fragment.
    ASSERT_EQ(kiv_request_begin({.method = "GET", .query_string = "KIVSESSID=b"}), Status::ok);
    EXPECT_FALSE(kiv_session_adapt_url("page#top"));
    kiv_session_start();
    EXPECT_EQ(kiv_session_adapt_url("page#top").value_or("").view(), "page?KIVSESSID=b#top");
    kiv_request_end();
}

// A query of "=" and a key replaces the script's output with an image. The exact size would expose
// even a few stray bytes of text, and a semicolon is the byte that ends a GIF.
TEST_F(Runtime, LogoQueriesAnswerWithImages) {
    for (const auto& [key, size] :
         {std::pair{kiv_logo_key, 2962U}, {april_logo_key, 3074U}, {vorn_logo_key, 4440U}}) {
        const std::string image = run("echo 'script';", std::string("=").append(key));
        EXPECT_EQ(image.size(), size);
        EXPECT_TRUE(image.starts_with("GIF89a") && image.ends_with(';'));
    }
}

}  // namespace
}  // namespace kiv
