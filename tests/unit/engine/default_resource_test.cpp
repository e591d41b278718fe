// A module's default resource, through a module of the test's own that keeps links as the databases do.
#include "engine/module/default_resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/module/call.h"
#include "engine/module/modules.h"
#include "ext/builtin_modules.h"
#include "main/request/request_cycle.h"
#include "main/runtime.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

std::string closed;

class TestLink final : public ResourceObject {
public:
    static constexpr const char* resource_label = "Test-Link";

    explicit TestLink(Long opened_as) : number(opened_as) {}
    ~TestLink() override { closed += "closed " + std::to_string(number) + " "; }

    const char* type_name() const override { return "test link"; }

    const Long number;
};

void report_no_link(const Call& call) {
    vorn_report_error(Level::warning, "%s() no test link opened yet", call.name());
}

DefaultResource<TestLink> default_link{report_no_link};
Long links_opened = 0;

void fn_open(Call& call) {
    Value link = vorn_resource_add(std::make_shared<TestLink>(++links_opened));
    default_link.set(link.as_long());
    call.returns(std::move(link));
}

// As a second connect with the same parameters does.
void fn_reuse(Call& call) {
    const Resource<TestLink> link = call.resource_or_default(0, default_link);
    if (!link) return;
    default_link.set(link.id());
    call.returns(vorn_resource_value(link.id()));
}

void fn_number(Call& call) {
    if (const Resource<TestLink> link = call.resource_or_default(0, default_link)) call.returns(link->number);
}

// Without an argument only the default's hold goes, as in the databases.
void fn_close(Call& call) {
    const Resource<TestLink> link = call.resource_or_default(0, default_link);
    if (!link) return;
    if (call.has(0)) {
        default_link.close(link);
    } else {
        default_link.clear();
    }
    call.returns(true);
}

void fn_closed(Call& call) {
    call.returns(String(std::exchange(closed, "")));
}

constexpr FunctionEntry functions[] = {{"kiv_test_open", fn_open},
                                       {"kiv_test_reuse", fn_reuse},
                                       {"kiv_test_number", fn_number},
                                       {"kiv_test_close", fn_close},
                                       {"kiv_test_closed", fn_closed}};

const ModuleEntry test_module{"kiv_test_links", functions};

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

class DefaultResourceTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = fs::temp_directory_path() / "kiv-default-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        links_opened = 0;
        folder = pattern;
        std::ofstream(folder / "kiv.ini") << "";
        setenv("KIVRC", folder.c_str(), 1);
        ASSERT_EQ(kiv_runtime_startup(server, kiv_builtin_modules(), &test_module), Status::ok);
    }

    void TearDown() override {
        kiv_runtime_shutdown();
        unsetenv("KIVRC");
        fs::remove_all(folder);
    }

    std::string run(std::string_view code) {
        closed.clear();
        const std::string script = folder / "script.kiv";
        std::ofstream(script)
            << "<?kiv function warn($level, $text) { echo \"[$text]\"; } set_error_handler('warn');" << code;
        if (kiv_request_begin({.method = "GET", .translated_path = script}) == Status::ok)
            kiv_run_primary_script();
        kiv_request_end();
        return std::exchange(server.body, "");
    }

    RecordingServer server;
    fs::path folder;
};

constexpr std::string_view missing = "[kiv_test_number() no test link opened yet]"
                                     "[kiv_test_number(): no Test-Link resource supplied]";

TEST_F(DefaultResourceTest, TheLastLinkOpenedServesCallsWithoutOne) {
    EXPECT_EQ(run("var_dump(kiv_test_number());"), std::string(missing) + "NULL\n");
    EXPECT_EQ(run("$a = kiv_test_open(); $b = kiv_test_open(); echo kiv_test_number(), kiv_test_number($a);"),
              "21");
    EXPECT_EQ(run("echo kiv_test_number();"), missing);
}

TEST_F(DefaultResourceTest, ClosingTheDefaultLeavesNone) {
    // Without an argument the default lets go, and the script's variable keeps the link open.
    EXPECT_EQ(run("$a = kiv_test_open(); kiv_test_close(); echo kiv_test_closed(), '|', kiv_test_number($a);"
                  "echo kiv_test_number();"),
              "|1" + std::string(missing));
    // With one the link closes, although the default held it too.
    EXPECT_EQ(
        run("$a = kiv_test_open(); kiv_test_close($a); echo kiv_test_closed(), '|', kiv_test_number();"),
        "closed 2 |" + std::string(missing));
}

TEST_F(DefaultResourceTest, ReusingALinkMovesTheDefaultsHold) {
    EXPECT_EQ(run("$a = kiv_test_open(); unset($a); kiv_test_reuse(); echo kiv_test_closed(), "
                  "kiv_test_number(), '|';"
                  "$b = kiv_test_open(); echo kiv_test_closed(), '|';"
                  "$c = kiv_test_reuse($b); unset($b, $c); echo kiv_test_number(), kiv_test_closed();"),
              "1|closed 1 |2");
}

}  // namespace
}  // namespace kiv
