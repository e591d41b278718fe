// A module's default resource, through a module of the test's own that keeps links as the databases do.
#include "engine/module/default_resource.h"

#include <string>

#include "engine/module/call.h"
#include "engine/module/modules.h"
#include "tests/unit/support/script_requests.h"

namespace kiv {
namespace {

// Links add to this as they are destroyed, which may be at the end of a request, after the
// script's last chance to read it.
std::string closed;

// A link counts as closed when its last holder lets go, because only the destructor records it.
class TestLink final : public ResourceObject {
public:
    static constexpr const char* resource_label = "Test-Link";

    explicit TestLink(Long opened_as) : number(opened_as) {}
    ~TestLink() override { closed += "closed " + std::to_string(number) + " "; }

    const char* type_name() const override { return "test link"; }

    const Long number;
};

// Runs when a call without an argument finds no default. The warning that no resource was supplied
// follows it.
void report_no_link(const Call& call) {
    vorn_report_error(Level::warning, "%s() no test link opened yet", call.name());
}

DefaultResource<TestLink> default_link{report_no_link};
// Numbers go on from one run to the next within a test; only SetUp starts them again.
Long links_opened = 0;

void fn_open(Call& call) {
    Value link = vorn_resource_add(std::make_shared<TestLink>(++links_opened));
    // The id is read before the value is moved into the result.
    default_link.set(link.as_long());
    call.returns(std::move(link));
}

// As a second connect with the same parameters does.
void fn_reuse(Call& call) {
    const Resource<TestLink> link = call.resource_or_default(0, default_link);
    // The warnings have already been given here, and returning without a result gives the script
    // NULL.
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
        // Closes the link itself, whoever else holds it, whereas clear() below drops one hold and
        // the link lives on while a variable has it.
        default_link.close(link);
    } else {
        default_link.clear();
    }
    call.returns(true);
}

void fn_closed(Call& call) {
    // Reading empties the record, so each call tells only what was closed since the last one.
    call.returns(String(std::exchange(closed, "")));
}

constexpr FunctionEntry functions[] = {{"kiv_test_open", fn_open},
                                       {"kiv_test_reuse", fn_reuse},
                                       {"kiv_test_number", fn_number},
                                       {"kiv_test_close", fn_close},
                                       {"kiv_test_closed", fn_closed}};

const ModuleEntry test_module{"kiv_test_links", functions};

class DefaultResourceTest : public ScriptRequests {
protected:
    void SetUp() override {
        links_opened = 0;
        start("", &test_module);
    }

    std::string run(std::string_view code) {
        // Drops what the end of the previous request recorded.
        closed.clear();
        // The handler turns each warning into bracketed output, so warnings are compared in order
        // with what the script echoes.
        return serve("function warn($level, $text) { echo \"[$text]\"; } set_error_handler('warn');" +
                     std::string(code));
    }
};

constexpr std::string_view missing = "[kiv_test_number() no test link opened yet]"
                                     "[kiv_test_number(): no Test-Link resource supplied]";

TEST_F(DefaultResourceTest, TheLastLinkOpenedServesCallsWithoutOne) {
    EXPECT_EQ(run("var_dump(kiv_test_number());"), std::string(missing) + "NULL\n");
    // The default is the second link and $a the first, hence 2 and then 1.
    EXPECT_EQ(run("$a = kiv_test_open(); $b = kiv_test_open(); echo kiv_test_number(), kiv_test_number($a);"),
              "21");
    // The default does not outlast its request, and echo prints nothing for NULL.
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
    // Link 1 survives unset($a) through the default's hold and closes when opening link 2 moves
    // that hold. Link 2 then survives the loss of both variables in the same way, so nothing
    // follows the last 2.
    EXPECT_EQ(run("$a = kiv_test_open(); unset($a); kiv_test_reuse(); echo kiv_test_closed(), "
                  "kiv_test_number(), '|';"
                  "$b = kiv_test_open(); echo kiv_test_closed(), '|';"
                  "$c = kiv_test_reuse($b); unset($b, $c); echo kiv_test_number(), kiv_test_closed();"),
              "1|closed 1 |2");
}

}  // namespace
}  // namespace kiv
