/*
 * Checks the hash table against a simple list model under random edits, and then tests the
 * properties that such a comparison cannot show: walks during which the table changes or is
 * destroyed, the spread of indexes over chains, and the comparison of text keys. In the random
 * test each step is applied to both the table and the model, and their results, next free key and,
 * at intervals, whole contents must agree. The model is therefore the definition of correct
 * behaviour, and a change to the table's rules has to be made there too.
 */
#include "engine/value/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <list>
#include <optional>
#include <random>

namespace kiv {
namespace {

using Table = HashTable<int>;

// What a table must do, written the slow and obvious way. A key is its decimal form or a word.
struct Model {
    std::list<std::pair<std::string, int>> elements;
    std::uint32_t next_free = 0;

    // Words start with k, so a text of digits counts as an index, and the table must treat it as
    // one as well.
    static bool is_index(const std::string& key) { return key[0] != 'k'; }

    auto find(const std::string& key) {
        return std::ranges::find(elements, key, &std::pair<std::string, int>::first);
    }

    void set(const std::string& key, int value) {
        // Storing at 7 makes the next free index 8. Removing an element never lowers it; only
        // renumber does.
        if (is_index(key)) next_free = std::max<std::uint32_t>(next_free, std::stoi(key) + 1);
        if (const auto found = find(key); found != elements.end()) {
            found->second = value;
        } else {
            elements.emplace_back(key, value);
        }
    }

    // Index keys are counted afresh in list order and words stay: 4, k2, 9 become 0, k2, 1, and
    // the next free index is 2.
    void renumber() {
        next_free = 0;
        for (auto& [key, value] : elements) {
            if (is_index(key)) key = std::to_string(next_free++);
        }
    }
};

auto contents_of(const Table& table) {
    std::list<std::pair<std::string, int>> elements;
    for (const Table::Entry& entry : table)
        elements.emplace_back(entry.key().to_string().view(), entry.value);
    return elements;
}

void apply_random_step(std::mt19937& random, Table& table, Model& model, int value) {
    // With only 24 numbers, and one key in eight a word, steps often meet keys that are already
    // there.
    const std::string key = (random() % 8 == 0 ? "k" : "") + std::to_string(random() % 24);
    const auto found = model.find(key);
    ASSERT_EQ(table.contains(key), found != model.elements.end());
    // An index is also looked up by number, which a list answers from its chains alone.
    if (Model::is_index(key)) {
        const int* by_index = table.find(static_cast<std::uint32_t>(std::stoul(key)));
        ASSERT_EQ(by_index != nullptr, found != model.elements.end());
        if (by_index != nullptr) {
            ASSERT_EQ(*by_index, found->second);
        }
    }
    // Of the 17 outcomes 0 sets, 1 removes, 2 to 9 append, 10 to 13 take the first element, 14 and
    // 15 the last, and 16 puts one in front. An empty table gets an append in place of the last
    // three kinds.
    const auto choice = random() % 17;
    if (choice == 0) {
        table.set(key, value);
        model.set(key, value);
    } else if (choice == 1) {
        // The iterator may be erased only because the earlier assertion showed that table and
        // model agree on whether the key is there.
        if (table.remove(key)) model.elements.erase(found);
    } else if (choice < 10 || table.empty()) {
        table.append(value);
        model.set(std::to_string(model.next_free), value);
    } else if (choice == 16) {
        table.push_first(value);
        // The key may clash with an existing 0 for a moment; renumbering at once gives the new
        // element 0 and moves the others up.
        model.elements.emplace_front("0", value);
        model.renumber();
    } else {
        const auto taken = choice < 14 ? model.elements.begin() : std::prev(model.elements.end());
        ASSERT_EQ(choice < 14 ? table.pop_first() : table.pop_last(), taken->second);
        model.elements.erase(taken);
        model.renumber();
    }
}

TEST(HashTable, AgreesWithAPlainListOverRandomSteps) {
    // The fixed seed repeats the same steps in every run, so a failure can be reproduced.
    std::mt19937 random(1);
    for (int round = 0; round < 500; ++round) {
        Table table;
        Model model;
        // Looking at the keys settles a put-off renumbering, so it happens only after a run of steps.
        for (int step = 0; step < 100; ++step) {
            apply_random_step(random, table, model, step);
            ASSERT_EQ(table.next_free_key(), static_cast<Long>(model.next_free));
            if (step % 25 != 24) continue;
            ASSERT_EQ(contents_of(table), model.elements);
        }
    }
}

TEST(HashTable, AWalkSurvivesWhateverItsBodyDoes) {
    std::optional<Table> table(std::in_place);
    for (int value = 0; value < 6; ++value) table->append(value);
    std::vector<int> seen;
    for (const Table::Entry& entry : *table) {
        if (entry.value == 1) {
            // This removes the element being visited and the two after it, so the walk must go on
            // at 4; the many appends that follow make the table grow under it.
            for (const int doomed : {1, 2, 3}) table->remove(doomed);
            for (int value = 6; value < 100; ++value) table->append(value);
        }
        // The table is destroyed here, yet the entry is read once more below, and the walk then
        // has to end without a visit to 7.
        if (entry.value == 6) table.reset();
        seen.push_back(entry.value);
    }
    EXPECT_EQ(seen, (std::vector{0, 1, 4, 5, 6}));
}

TEST(HashTable, IndexesThatShareTheirLowBitsDoNotShareAChain) {
    const auto seconds_to_store = [](std::uint32_t stride) {
        const std::clock_t start = std::clock();
        Table table;
        // With a stride of 65536 the low 16 bits of every index are 0, and the largest, 65535 *
        // 65536, still fits in 32 bits.
        for (std::uint32_t i = 0; i < 65536; ++i) table.set(i * stride, 0);
        return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    };
    // In one chain they would take a thousand times as long.
    EXPECT_LT(seconds_to_store(65536), 50 * seconds_to_store(1) + 0.1);
}

// Texts that differ are told apart by their hash nearly always, so a script would hardly ever see the
// comparison of their bytes go wrong.
TEST(HashTable, TextsOfEachLengthAreComparedByEveryByte) {
    for (size_t length = 0; length <= 40; ++length) {
        std::string text(length, 'k');
        for (size_t at = 0; at < length; ++at) text[at] = static_cast<char>('a' + at % 26);
        const std::string copy = text;
        EXPECT_TRUE(same_bytes(text, copy)) << length;
        // Half the length is a shorter text except at length 0, where both are empty and equal.
        EXPECT_EQ(same_bytes(text, std::string_view(copy).substr(0, length / 2)), length == 0) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string other = text;
            // Flipping one bit at each position in turn shows that no byte is left out, whatever
            // the length.
            other[at] ^= 0x80;
            EXPECT_FALSE(same_bytes(text, other)) << length << " " << at;
        }
    }
}

TEST(HashTable, ATextKeyIsFoundFromAnyBufferWithItsBytes) {
    Table table;
    for (int value = 0; value < 300; ++value) table.set("key" + std::to_string(value), value);
    // A digit key puts an index among the texts, so the lookups below run in a table with both
    // kinds.
    table.set("12", -1);
    for (int value = 0; value < 300; ++value) {
        const std::string name = "key" + std::to_string(value);
        // The key is built in a buffer of its own, so a match has to come from the bytes and not
        // from the address.
        const int* found = table.find_text(KeyView(String(name)));
        ASSERT_NE(found, nullptr) << value;
        EXPECT_EQ(*found, value);
        EXPECT_EQ(table.find_text(KeyView(String(name + "x"))), nullptr) << value;
    }
}

}  // namespace
}  // namespace kiv
