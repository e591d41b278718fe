// What modules register at start-up, and what a request may change of it: no script reaches these paths.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/module/directives.h"
#include "engine/module/functions.h"
#include "engine/module/modules.h"

namespace kiv {
namespace {

// Errors as the host receives them, with a newline after each.
std::string reported;
// Output as the host receives it, with a bar after each write, so the number of writes shows as
// well as their bytes.
std::string written;
// Plays the configuration file. The transparent comparison lets a string_view be looked up without
// building a string.
std::map<std::string, std::string, std::less<>> configured;

// Starts an engine whose host records errors and output. The host looks into `configured` at the
// moment it is asked, so a test may fill the map after start-up, as long as it does so before it
// registers the directives.
class Registration : public testing::Test {
protected:
    void SetUp() override {
        reported.clear();
        written.clear();
        configured.clear();
        vorn_startup({
            .error = [](Level, SourceLocation,
                        const String& message) { reported.append(message).append("\n"); },
            .wants_error = [](Level) { return true; },
            .write = [](std::string_view bytes) { written.append(bytes).append("|"); },
            .config_value = [](std::string_view name) -> std::optional<std::string_view> {
                const auto found = configured.find(name);
                if (found == configured.end()) return std::nullopt;
                // The view points into the map's own string, so the entry has to stay as it is
                // while the engine uses the view.
                return found->second;
            },
        });
    }

    void TearDown() override { vorn_shutdown(); }
};

void do_nothing(Call& /*call*/) {}

TEST_F(Registration, AModuleWithATakenFunctionNameKeepsNoneOfItsFunctions) {
    static constexpr FunctionEntry first_rows[] = {{"kiv_test_shared", do_nothing}};
    // The taken name stands in the middle: one function comes before the clash and has to be taken
    // back, one comes after it and must not get in.
    static constexpr FunctionEntry second_rows[] = {
        {"kiv_test_own", do_nothing}, {"kiv_test_shared", do_nothing}, {"kiv_test_later", do_nothing}};
    static const ModuleEntry first{"kiv_test_first", first_rows};
    static const ModuleEntry second{"kiv_test_second", second_rows};

    EXPECT_EQ(vorn_startup_module(first), Status::ok);
    // The refused module still yields ok. The failure shows in the messages and in the module
    // being absent afterwards.
    EXPECT_EQ(vorn_startup_module(second), Status::ok);
    EXPECT_EQ(reported, "Function registration failed - duplicate name - kiv_test_shared\n"
                        "kiv_test_second:  Unable to register functions, unable to load\n");
    EXPECT_NE(vorn_find_module("kiv_test_first"), nullptr);
    EXPECT_EQ(vorn_find_module("kiv_test_second"), nullptr);
    EXPECT_NE(vorn_internal_functions().find("kiv_test_shared"), nullptr);
    EXPECT_EQ(vorn_internal_functions().find("kiv_test_own"), nullptr);
    EXPECT_EQ(vorn_internal_functions().find("kiv_test_later"), nullptr);
}

TEST_F(Registration, AModuleThatFailsToStartIsNotRegistered) {
    static constexpr FunctionEntry rows[] = {{"kiv_test_never", do_nothing}};
    // The start-up hook reports failure, after which neither the module nor its function may be
    // found.
    static const ModuleEntry failing{"kiv_test_failing", rows,
                                     [](const ModuleEntry&) { return Status::failed; }};

    EXPECT_EQ(vorn_startup_module(failing), Status::failed);
    EXPECT_EQ(reported, "Unable to start kiv_test_failing module\n");
    EXPECT_EQ(vorn_find_module("kiv_test_failing"), nullptr);
    EXPECT_EQ(vorn_internal_functions().find("kiv_test_never"), nullptr);
}

TEST_F(Registration, ATakenDirectiveNameUnregistersTheWholeTable) {
    static const ModuleEntry module{"kiv_test_directives"};
    // The third row repeats the first. The clash also removes the two rows that had gone in before
    // it, so a table is registered whole or not at all.
    EXPECT_EQ(vorn_register_ini_entries(&module, {{"kiv_test.a", "1", IniAccess::all},
                                                  {"kiv_test.b", "2", IniAccess::all},
                                                  {"kiv_test.a", "3", IniAccess::all}}),
              Status::failed);
    EXPECT_EQ(vorn_ini_find("kiv_test.a"), nullptr);
    EXPECT_EQ(vorn_ini_find("kiv_test.b"), nullptr);
}

TEST_F(Registration, ARefusedFileValueLeavesTheDefaultInTheSettings) {
    static const ModuleEntry module{"kiv_test_directives"};
    std::string path = "unset";
    Long size = 0;
    // The empty path is refused by its handler, so the default "." stays; the size is accepted and
    // replaces "2k".
    configured = {{"kiv_test.path", ""}, {"kiv_test.size", "8M"}};
    ASSERT_EQ(vorn_register_ini_entries(
                  &module, {{"kiv_test.path", ".", IniAccess::all, vorn_ini_store_nonempty_string(path)},
                            {"kiv_test.size", "2k", IniAccess::all, vorn_ini_store_int(size)}}),
              Status::ok);
    EXPECT_EQ(path, ".");
    EXPECT_EQ(vorn_ini_get_string("kiv_test.path"), ".");
    // 8M is 8 * 1024 * 1024.
    EXPECT_EQ(size, 8388608);

    // The same handler refuses the empty text at run time, and the variable keeps its value.
    EXPECT_EQ(vorn_ini_alter("kiv_test.path", "", IniAccess::script, IniStage::runtime), Status::failed);
    EXPECT_EQ(path, ".");
    // The handlers store into locals of this test, so the directives have to go before the locals
    // do.
    vorn_ini_unregister_module(&module);
}

TEST_F(Registration, ChangesAreCheckedAgainstTheRightsAndUndoneAtTheEnd) {
    static const ModuleEntry module{"kiv_test_directives"};
    Long level = 0;
    // The two readings of this text differ: vorn_ini_get_long takes the leading 0 as octal and
    // gives 8, while the storing handler reads decimal and puts 10 into `level`.
    configured = {{"kiv_test.level", "010"}};
    ASSERT_EQ(vorn_register_ini_entries(
                  &module, {{"kiv_test.level", "1", IniAccess::not_script, vorn_ini_store_int(level)},
                            {"kiv_test.open", "0x10", IniAccess::all}}),
              Status::ok);
    EXPECT_EQ(vorn_ini_get_long("kiv_test.level"), 8);
    EXPECT_EQ(vorn_ini_get_long("kiv_test.open"), 16);

    // The directive is closed to scripts, so the change fails and leaves the value alone.
    EXPECT_EQ(vorn_ini_alter("kiv_test.level", "5", IniAccess::script, IniStage::runtime), Status::failed);
    // Two changes in a row: undoing them has to lead back to "010", not to the "6" in between.
    EXPECT_EQ(vorn_ini_alter("kiv_test.level", "6", IniAccess::system, IniStage::activate), Status::ok);
    EXPECT_EQ(vorn_ini_alter("kiv_test.level", "7", IniAccess::per_directory, IniStage::activate),
              Status::ok);
    EXPECT_EQ(vorn_ini_alter("kiv_test.open", "x", IniAccess::script, IniStage::runtime), Status::ok);
    EXPECT_EQ(level, 7);

    // A script may take back only what it could have changed itself.
    EXPECT_EQ(vorn_ini_restore("kiv_test.level", IniStage::runtime), Status::ok);
    EXPECT_EQ(vorn_ini_get_string("kiv_test.level"), "7");
    EXPECT_EQ(vorn_ini_restore("kiv_test.open", IniStage::runtime), Status::ok);
    EXPECT_EQ(vorn_ini_get_string("kiv_test.open"), "0x10");
    EXPECT_EQ(vorn_ini_restore("kiv_test.none", IniStage::runtime), Status::failed);

    // The end of the request puts back the configured value, runs the handler again, so that
    // `level` follows, and clears the mark of a change.
    vorn_ini_deactivate();
    EXPECT_EQ(vorn_ini_get_string("kiv_test.level"), "010");
    EXPECT_EQ(level, 10);
    EXPECT_FALSE(vorn_ini_find("kiv_test.level")->modified);
    vorn_ini_unregister_module(&module);
}

TEST_F(Registration, TheInformationPageShowsValuesInTheirOwnForms) {
    // The value is read as a number: the text "On" counts as 0 and shows Off, and 256 shows On
    // although its low byte is 0. No value shows Off.
    for (const IniValue value : {IniValue("1"), IniValue("On"), IniValue("256"), IniValue()}) {
        vorn_ini_show_on_off(value);
    }
    vorn_ini_show_color("#FF8000");
    vorn_ini_show_color(std::nullopt);
    // A leading -1 is enough for Unlimited, even with text after it. Other values appear as they
    // stand, and no value makes no write at all, hence three bars for four values.
    for (const IniValue value : {IniValue("-1"), IniValue("-1 times"), IniValue("8M"), IniValue()}) {
        vorn_ini_show_limit(value);
    }
    EXPECT_EQ(written, "On|Off|On|Off|<font color=\"#FF8000\">#FF8000</font>|<i>no value</i>;|"
                       "Unlimited|Unlimited|8M|");
}

}  // namespace
}  // namespace kiv
