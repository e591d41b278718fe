// Library callbacks through the relay, and what a library writes for the response: a stand-in for a C library
// calls back for each item of its object, and the script's handler may warn, end the script or free that
// object meanwhile.
#include <string>

#include "engine/module/call.h"
#include "engine/module/callback.h"
#include "engine/module/library_relay.h"
#include "engine/module/modules.h"
#include "main/output/library_output.h"
#include "main/server_api/response_headers.h"
#include "tests/unit/support/script_requests.h"

namespace kiv {
namespace {

std::string events;  // what the library and its object did, in order
bool library_is_running = false;

struct Tally final : ResourceObject {
    static constexpr const char* resource_label = "Tally";
    const char* type_name() const override { return "tally"; }
    ~Tally() override { events += "freed "; }

    int items = 0;
    LibraryRelay relay;  // kept with the object, as the XML parser keeps its own
};

struct Walk {
    Tally& tally;
    ValueRef handler;
    int fails_at;  // the item at which the library's own news is a fatal error; below 0, the module's way in
    LibraryOutput* output = nullptr;
};

// Like a C library: it must not be unwound, it reads its object after each callback, and it stops when told
// to.
int walk_items(const Tally& tally, bool (*callback)(Walk& walk, int item), Walk& walk) noexcept {
    const ScopedChange running(library_is_running, true);
    int item = 1;
    for (; item <= tally.items && callback(walk, item); ++item)
        events += "read" + std::to_string(tally.items) + " ";
    events += "returned ";
    return item - 1;
}

bool on_item(Walk& walk, int item) {
    LibraryRelay& relay = walk.tally.relay;
    const bool goes_on = relay.note([&] {
        if (item == walk.fails_at) vorn_fatal_error("the library gave up at %d", item);
        vorn_report_error(Level::warning, "item %d", item);
    });
    if (!goes_on || !walk.handler) return goes_on;
    return relay.run([&] {
        std::array arguments{ValueRef(Value(Long{item}))};
        vorn_call_function(*walk.handler, arguments);
    });
}

// Like a C library's encoder: it tells its news for each item, then writes the item.
bool encode_items(const Tally& tally, bool (*news)(Walk& walk, int item),
                  bool (*write_to)(Walk& walk, const char* bytes, int size), Walk& walk) noexcept {
    for (int item = 1; item <= tally.items; ++item) {
        const std::string piece = std::string(1, '\0') + "item " + std::to_string(item) + "\n";
        if (!news(walk, item) || !write_to(walk, piece.data(), static_cast<int>(piece.size()))) return false;
    }
    return true;
}

bool write_piece(Walk& walk, const char* bytes, int size) {
    return walk.output->write({bytes, static_cast<size_t>(size)});
}

// tally_print(id, fails at)
void fn_tally_print(Call& call) {
    if (!call.expect_args(2)) return;
    Resource<Tally> found = vorn_resource_lookup_checked<Tally>(call.integer(0));
    if (!found) return;
    Tally& tally = *found;
    LibraryOutput output(tally.relay);
    Walk walk{tally, {}, static_cast<int>(call.integer(1)), &output};
    if (tally.relay.call(std::move(found), [&] { return encode_items(tally, on_item, write_piece, walk); })) {
        output.send();
    }
}

// tally_walk(id, handler or null, fails at): how many items the library got through
void fn_tally_walk(Call& call) {
    if (!call.expect_args(3)) return;
    // By id, as a module finds its default link, so that no argument holds the object.
    Resource<Tally> found = vorn_resource_lookup_checked<Tally>(call.integer(0));
    if (!found) return;
    Tally& tally = *found;
    Walk walk{tally, call[1].is_null() ? ValueRef() : call.slot(1), static_cast<int>(call.integer(2))};
    // Only the relay holds the object now, besides the script.
    const int done = tally.relay.call(std::move(found), [&] {
        if (walk.fails_at < 0) vorn_fatal_error("no room for the library");
        return walk_items(tally, on_item, walk);
    });
    call.returns(Long{done});
}

void fn_tally_open(Call& call) {
    auto tally = std::make_shared<Tally>();
    tally->items = static_cast<int>(call.integer(0));
    call.returns(vorn_resource_add(std::move(tally)));
}

void fn_tally_free(Call& call) {
    if (const Resource<Tally> tally = call.resource<Tally>(0)) tally.close();
}

void fn_library_is_running(Call& call) {
    call.returns(library_is_running);
}

constexpr FunctionEntry tally_functions[] = {{"tally_open", fn_tally_open},
                                             {"tally_walk", fn_tally_walk},
                                             {"tally_print", fn_tally_print},
                                             {"tally_free", fn_tally_free},
                                             {"library_is_running", fn_library_is_running}};
const ModuleEntry tally_module{"tally", tally_functions};

class LibraryCalls : public ScriptRequests {
protected:
    void SetUp() override {
        start("html_errors=0", &tally_module);
        events.clear();
    }

    // The script's warnings go to a handler that shows them in brackets.
    std::string run(std::string_view code) {
        return serve("function shown($level, $text) { echo '[', $text, ']'; }\n" + std::string(code));
    }
};

TEST_F(LibraryCalls, TheLibrarysWarningsWaitUntilItReturnsAndKeepTheirOrderWithTheHandlers) {
    const std::string handlers = "function seen($item) { echo '<', $item, '>'; }\n";
    EXPECT_EQ(run(handlers + "set_error_handler('shown'); $t = tally_open(3);"
                             "echo tally_walk((int) $t, 'seen', 0), tally_walk((int) $t, null, 0);"),
              "[item 1]<1>[item 2]<2>[item 3]<3>3[item 1][item 2][item 3]3");

    // The script's error handler runs after the library, never inside it.
    EXPECT_EQ(run("function where($level, $text) { echo library_is_running() ? '(inside)' : '(after)'; }\n"
                  "set_error_handler('where'); $t = tally_open(2); tally_walk((int) $t, null, 0);"),
              "(after)(after)");
}

TEST_F(LibraryCalls, ABailoutInAHandlerStopsTheLibraryAndEndsTheScriptOnceItHasReturned) {
    EXPECT_EQ(run("function leave($item) { echo '<', $item, '>'; exit; }\n"
                  "function again() { global $t; echo ' again ', tally_walk((int) $t, null, 0); }\n"
                  "register_shutdown_function('again'); set_error_handler('shown');"
                  "$t = tally_open(2); tally_walk((int) $t, 'leave', 0); echo 'not reached';"),
              "[item 1]<1> again [item 1][item 2]2");
    EXPECT_EQ(events, "returned read2 read2 returned freed ");
}

// The error handler ends the script while the library's fatal error is still to be resumed: the relay must
// not keep that bailout for its next call.
TEST_F(LibraryCalls, ABailoutWhileTheWarningsAreMadeLeavesTheRelayReadyForTheNextCall) {
    const std::string output =
        run("function leave($level, $text) { echo '[', $text, ']'; exit; }\n"
            "function again() { global $t; echo ' again '; tally_walk((int) $t, null, 0); }\n"
            "register_shutdown_function('again'); set_error_handler('leave');"
            "$t = tally_open(3); tally_walk((int) $t, null, 2);");
    EXPECT_TRUE(output.starts_with("[item 1] again \nWarning: item 1 in ")) << output;
    EXPECT_EQ(events, "read3 returned read3 read3 read3 returned freed ");
}

TEST_F(LibraryCalls, AFatalErrorFromTheLibraryComesAfterTheWarningsBeforeIt) {
    const std::string output =
        run("set_error_handler('shown'); $t = tally_open(3); tally_walk((int) $t, null, 2); echo 'no';");
    EXPECT_TRUE(output.starts_with("[item 1]\nFatal error: the library gave up at 2 in ")) << output;
    EXPECT_EQ(output.find("no"), std::string::npos) << output;
    EXPECT_EQ(events, "read3 returned freed ");

    // The module's own code around the library is inside the call too.
    EXPECT_TRUE(run("$t = tally_open(3); tally_walk((int) $t, null, -1);")
                    .starts_with("\nFatal error: no room for the library in "));
}

TEST_F(LibraryCalls, AHandlerThatFreesTheObjectLeavesItToTheLibraryUntilItReturns) {
    EXPECT_EQ(
        run("function drop($item) { global $t; if ($t) tally_free($t); $t = null; echo '<', $item, '>'; }\n"
            "set_error_handler('shown'); $t = tally_open(2); echo tally_walk((int) $t, 'drop', 0);"),
        "[item 1]<1>[item 2]<2>2");
    EXPECT_EQ(events, "read2 read2 returned freed ");
}

TEST_F(LibraryCalls, WhatTheLibraryWritesFollowsItsWarningsInOnePiece) {
    using namespace std::literals;
    EXPECT_EQ(run("set_error_handler('shown'); $t = tally_open(2);"
                  "echo 'a'; tally_print((int) $t, 0); echo 'b';"
                  "ob_start(); tally_print((int) $t, 0); $bytes = ob_get_contents(); ob_end_clean(); echo "
                  "strlen($bytes);"),
              "a[item 1][item 2]\0item 1\n\0item 2\nb32"s);

    // Nothing of an encoding that failed reaches the response.
    const std::string output =
        run("set_error_handler('shown'); $t = tally_open(3); tally_print((int) $t, 2);");
    EXPECT_TRUE(output.starts_with("[item 1]\nFatal error: the library gave up at 2 in ")) << output;
    EXPECT_EQ(output.find('\0'), std::string::npos) << output;
}

}  // namespace
}  // namespace kiv
