// The pool of objects that outlive their request: its keys, its hooks and the order of its end, which no
// script can watch.
#include "engine/module/persistent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/bailout.h"
#include "engine/core/engine.h"
#include "engine/module/modules.h"
#include "engine/module/resources.h"

namespace kiv {
namespace {

// What the objects' hooks were asked, and what has ended, in order.
std::string hooks;
std::vector<std::string> ended;

// What end_request does with a link: keep returns true, let_go returns false, and bail_out leaves
// through vorn_bailout without returning.
enum class AtRequestEnd { keep, let_go, bail_out };

// Can be handed to a request as a resource, as a link is.
class Link : public ResourceObject, public PersistentObject {
public:
    explicit Link(std::string name, bool alive = true, AtRequestEnd at_end = AtRequestEnd::keep)
        : name_(std::move(name)), alive_(alive), at_end_(at_end) {}

    // Records the moment the last shared pointer goes, not the moment the pool lets go. A test
    // that still holds a pointer sees no entry here.
    ~Link() override { ended.push_back(name_); }

    const char* type_name() const override { return "test link"; }

    // The liveness test that a lookup makes. With alive_ false, the lookup drops the object and
    // reports it as dead.
    bool revive() override {
        hooks += "test " + name_ + "\n";
        return alive_;
    }

    // The hook is logged before the bailout, so the call shows even when it does not return.
    bool end_request() override {
        hooks += "roll back " + name_ + "\n";
        if (at_end_ == AtRequestEnd::bail_out) vorn_bailout();
        return at_end_ == AtRequestEnd::keep;
    }

private:
    std::string name_;
    bool alive_;
    AtRequestEnd at_end_;
};

// A second type for the same key texts. It logs nothing, so lookups of it leave no trace in
// `hooks`.
class Socket : public PersistentObject {};

// Stands for script code that an error handler runs at request end: it replaces a link, once.
class Replacing : public Link {
public:
    // Takes the key and not the object: what it replaces is whatever stands under that key when
    // the request ends.
    explicit Replacing(PersistentKey<Link> victim) : Link("replacing"), victim_(std::move(victim)) {}

    // std::exchange returns the old flag, so the newcomer is added at the first request end only.
    // The base call is there for its log line; its result is dropped, and the object always asks
    // to stay.
    bool end_request() override {
        Link::end_request();
        if (!std::exchange(replaced_, true)) vorn_persistent_add(victim_, std::make_shared<Link>("newcomer"));
        return true;
    }

private:
    PersistentKey<Link> victim_;
    bool replaced_ = false;
};

// Starts the engine with a host that drops errors and output and has no configured values. Tests
// that shut the engine down themselves call this again if they go on to use it or leave it to
// TearDown.
void start_engine() {
    vorn_startup({
        .error = [](Level, SourceLocation, const String&) {},
        .wants_error = [](Level) { return false; },
        .write = [](std::string_view) {},
        .config_value = [](std::string_view) -> std::optional<std::string_view> { return std::nullopt; },
    });
}

// Gives each test a fresh engine and empty logs. The logs are globals, since objects may end after
// the test body has returned, during the shutdown in TearDown.
class PersistentPool : public testing::Test {
protected:
    void SetUp() override {
        hooks.clear();
        ended.clear();
        start_engine();
    }

    void TearDown() override { vorn_shutdown(); }

    // Hands over the log and empties it, so that an expectation covers just what happened since
    // the last call.
    static std::string take_hooks() { return std::exchange(hooks, ""); }

    // Sorted, so that the comparison does not depend on the order in which objects ended. A test
    // of that order has to read `ended` itself.
    static std::vector<std::string> take_ended() {
        std::ranges::sort(ended);
        return std::exchange(ended, {});
    }
};

TEST_F(PersistentPool, KeysTellTypesAndListsOfTextsApart) {
    const auto first = std::make_shared<Link>("first");
    const auto second = std::make_shared<Link>("second");
    const auto socket = std::make_shared<Socket>();
    // Joined with an underscore, this key and the next would both be "db_1_root", so the pool has
    // to keep the borders between texts. The third has the same texts as the first and differs in
    // type alone.
    vorn_persistent_add(PersistentKey<Link>{"db_1", "root"}, first);
    vorn_persistent_add(PersistentKey<Link>{"db", "1_root"}, second);
    vorn_persistent_add(PersistentKey<Socket>{"db_1", "root"}, socket);

    EXPECT_EQ(vorn_persistent_find(PersistentKey<Link>{"db_1", "root"}).object, first);
    EXPECT_EQ(vorn_persistent_find(PersistentKey<Link>{"db", "1_root"}).object, second);
    EXPECT_EQ(vorn_persistent_find(PersistentKey<Socket>{"db_1", "root"}).object, socket);
    // Near misses of the first key: its texts run together, an extra empty text at the end, and a
    // text that looks like "db_1" with its length in front.
    for (const PersistentKey<Link>& absent :
         {PersistentKey<Link>{"db_1root"}, PersistentKey<Link>{"db_1", "root", ""},
          PersistentKey<Link>{"4:db_1", "root"}}) {
        const PersistentLookup<Link> found = vorn_persistent_find(absent);
        // A plain miss has neither an object nor the mark of a dead one.
        EXPECT_FALSE(found.object || found.was_dead);
    }
    EXPECT_EQ(vorn_persistent_count<Link>(), 2U);
    EXPECT_EQ(vorn_persistent_count<Socket>(), 1U);
    // Two hits on links make two liveness tests; adding, the socket and the three misses make
    // none.
    EXPECT_EQ(take_hooks(), "test first\ntest second\n");

    // A second object under a key takes the first one's place.
    const auto third = std::make_shared<Link>("third");
    vorn_persistent_add(PersistentKey<Link>{"db", "1_root"}, third);
    EXPECT_EQ(vorn_persistent_count<Link>(), 2U);
    EXPECT_EQ(vorn_persistent_find(PersistentKey<Link>{"db", "1_root"}).object, third);
}

TEST_F(PersistentPool, ADeadObjectIsLetGoAndTheCallerTold) {
    const PersistentKey<Link> key{"db"};
    // The pool gets the sole pointer, so letting go of the object destroys it at once and `ended`
    // shows it.
    vorn_persistent_add(key, std::make_shared<Link>("dead", false));
    vorn_persistent_add(PersistentKey<Link>{"other"}, std::make_shared<Link>("alive"));

    const PersistentLookup<Link> found = vorn_persistent_find(key);
    EXPECT_TRUE(found.was_dead);
    EXPECT_EQ(found.object, nullptr);
    EXPECT_EQ(take_hooks(), "test dead\n");
    EXPECT_EQ(take_ended(), std::vector<std::string>{"dead"});
    EXPECT_EQ(vorn_persistent_count<Link>(), 1U);

    // The dead object left the pool with the first lookup, so the second is an ordinary miss and
    // there is nothing to test for life.
    const PersistentLookup<Link> again = vorn_persistent_find(key);
    EXPECT_FALSE(again.object || again.was_dead);
    EXPECT_EQ(take_hooks(), "");
}

TEST_F(PersistentPool, AnObjectIsRemovedOnlyWhenTheKeyStillHoldsIt) {
    const PersistentKey<Link> key{"db"};
    const auto first = std::make_shared<Link>("first");
    vorn_persistent_add(key, first);
    // Compares addresses. `first` stays held by the test to the end, so the second link cannot get
    // the same address by reuse.
    const auto is_first = [&](const Link& link) { return &link == first.get(); };
    // Nothing stands under "other", and the link under "db" must stay although the predicate would
    // accept it. The key goes through its text and back, as a caller that kept the text alone
    // would do it.
    vorn_persistent_remove_if(PersistentKey<Link>::of_text(PersistentKey<Link>{"other"}.text()), is_first);
    vorn_persistent_add(key, std::make_shared<Link>("second"));
    take_ended();
    // The key now holds the second link, so the predicate refuses and the newer object stays. This
    // is how an owner can drop its own object without hitting a successor.
    vorn_persistent_remove_if(key, is_first);
    EXPECT_EQ(vorn_persistent_count<Link>(), 1U);
    EXPECT_EQ(take_ended(), std::vector<std::string>{});

    vorn_persistent_remove_if(PersistentKey<Link>::of_text(key.text()), [](const Link&) { return true; });
    EXPECT_EQ(vorn_persistent_count<Link>(), 0U);
    EXPECT_EQ(take_ended(), std::vector<std::string>{"second"});
    EXPECT_EQ(take_hooks(), "");  // no liveness test
}

TEST_F(PersistentPool, RequestEndReachesEachObjectStillThere) {
    const PersistentKey<Link> victim{"victim"};
    vorn_persistent_add(PersistentKey<Link>{"kept"}, std::make_shared<Link>("kept"));
    vorn_persistent_add(PersistentKey<Link>{"dead"}, std::make_shared<Link>("dead", false));
    vorn_persistent_add(PersistentKey<Link>{"dropped"},
                        std::make_shared<Link>("dropped", true, AtRequestEnd::let_go));
    vorn_persistent_add(PersistentKey<Link>{"bailing"},
                        std::make_shared<Link>("bailing", true, AtRequestEnd::bail_out));
    // Has to be added before the victim: the hooks run in the order of adding, and the victim must
    // still be waiting for its turn when it is replaced.
    vorn_persistent_add(PersistentKey<Link>{"replacing"}, std::make_shared<Replacing>(victim));
    vorn_persistent_add(victim, std::make_shared<Link>("victim"));
    // The lookup finds the object dead and removes it, so request end must not reach it.
    vorn_persistent_find(PersistentKey<Link>{"dead"});
    take_hooks();
    take_ended();

    vorn_deactivate_modules();
    // The victim is missing since it was replaced before its turn, and the newcomer since it
    // arrived during the walk. The bailout in one hook does not keep the next from running.
    EXPECT_EQ(take_hooks(), "roll back kept\nroll back dropped\nroll back bailing\nroll back replacing\n");
    // One ended by bailing out, one by returning false and one by being replaced. Left are kept,
    // replacing and newcomer.
    EXPECT_EQ(take_ended(), (std::vector<std::string>{"bailing", "dropped", "victim"}));
    EXPECT_EQ(vorn_persistent_count<Link>(), 3U);

    // At the next request end the newcomer takes part, and the replacing link does not replace
    // again.
    vorn_deactivate_modules();
    EXPECT_EQ(take_hooks(), "roll back kept\nroll back replacing\nroll back newcomer\n");
}

TEST_F(PersistentPool, EndsNewestFirstBeforeAnyModuleShutsDown) {
    // Its shutdown writes into the same list as the links' destructors, which puts both on one
    // time line.
    static const ModuleEntry module{.name = "kiv_test_pool",
                                    .module_shutdown = [] { ended.push_back("module"); }};
    ASSERT_EQ(vorn_startup_module(module), Status::ok);
    vorn_persistent_add(PersistentKey<Link>{"older"}, std::make_shared<Link>("older"));
    auto newer = std::make_shared<Link>("newer");
    vorn_persistent_add(PersistentKey<Link>{"newer"}, newer);
    // The resource shares the newer link with the pool, and this value is still in scope during
    // the shutdown. The link must nevertheless end first, ahead of the older one.
    const Value in_use = vorn_resource_add(std::move(newer));

    vorn_shutdown();
    // Read directly, since take_ended would sort the order away.
    EXPECT_EQ(ended, (std::vector<std::string>{"newer", "older", "module"}));
    // TearDown shuts the engine down once more and needs a running one.
    start_engine();
}

TEST_F(PersistentPool, StartsEmptyAfterShutdown) {
    const PersistentKey<Link> key{"db"};
    vorn_persistent_add(key, std::make_shared<Link>("first"));
    vorn_shutdown();
    EXPECT_EQ(take_ended(), std::vector<std::string>{"first"});

    start_engine();
    EXPECT_EQ(vorn_persistent_count<Link>(), 0U);
    // A lookup that found nothing converts to false.
    EXPECT_FALSE(vorn_persistent_find(key));
    vorn_persistent_add(key, std::make_shared<Link>("second"));
    EXPECT_EQ(vorn_persistent_count<Link>(), 1U);
}

}  // namespace
}  // namespace kiv
