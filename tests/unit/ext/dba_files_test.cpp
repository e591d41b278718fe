// The files of the dba module are plain gdbm files: what a script writes, the library reads as it is, and
// what the library writes, a script reads.
#include <gdbm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "tests/unit/support/script_requests.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using Contents = std::map<std::string, std::string>;

// Keys and values with NULs, bytes above 127 and nothing at all, and many of them, so that gdbm splits
// buckets.
Contents sample() {
    // Lengths are given where a NUL occurs, since a plain literal would end there.
    Contents contents{{"", ""}, {"empty", ""}, {std::string("a\0b", 3), std::string("\xff\0", 2)}};
    // Values run from 0 to 96 bytes: "key 97" has an empty one, and "key 100" has "www", as 100 %
    // 97 is 3 and 100 % 26 is 22.
    for (int i = 0; i < 3000; ++i)
        contents["key " + std::to_string(i)] = std::string(i % 97, static_cast<char>('a' + i % 26));
    return contents;
}

// Two digits for each byte. The loop variable is unsigned, as a byte such as 0xff would otherwise
// be a negative index.
std::string hex(std::string_view bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) text.append({digits[byte >> 4], digits[byte & 15]});
    return text;
}

// As a literal of the language.
std::string literal(std::string_view bytes) {
    // Escapes every byte, so quotes, dollar signs and NULs need no care of their own: "a", NUL,
    // "b" becomes "\x61\x00\x62".
    std::string text = "\"";
    for (size_t at = 0; at < bytes.size(); ++at) text += "\\x" + hex(bytes.substr(at, 1));
    return text + "\"";
}

class DbaFiles : public ScriptRequests {
protected:
    void SetUp() override {
        start("html_errors=0");
        database = folder / "sample.db";
    }

    // Runs code with the database open as $d. The mode serves both tests: in one the file does not
    // exist yet, in the other gdbm has just made it.
    std::string run(std::string_view code) {
        return serve("$d = dba_open(" + literal(database.native()) + ", \"c\", \"gdbm\"); " +
                     std::string(code));
    }

    fs::path database;
};

// Borrows the string's bytes, so the string has to outlive the datum. The cast is there because a
// datum has no const pointer.
datum datum_of(const std::string& bytes) {
    return {const_cast<char*>(bytes.data()), static_cast<int>(bytes.size())};
}

TEST_F(DbaFiles, WhatAScriptWritesTheLibraryReads) {
    std::string code;
    for (const auto& [key, value] : sample())
        code += "dba_replace(" + literal(key) + ", " + literal(value) + ", $d);";
    ASSERT_EQ(run(code + "dba_delete(\"empty\", $d); echo 'written';"), "written");

    GDBM_FILE file = gdbm_open(database.c_str(), 0, GDBM_READER, 0, nullptr);
    ASSERT_NE(file, nullptr);
    Contents read;
    // gdbm allocates the keys and values it returns, and the caller frees them. The next key is
    // found from the current one, so that is freed only after gdbm_nextkey; a null pointer ends
    // the walk, while an empty key does not.
    for (datum key = gdbm_firstkey(file); key.dptr != nullptr;) {
        const datum value = gdbm_fetch(file, key);
        read[std::string(key.dptr, key.dsize)] = std::string(value.dptr, value.dsize);
        std::free(value.dptr);
        const datum next = gdbm_nextkey(file, key);
        std::free(key.dptr);
        key = next;
    }
    gdbm_close(file);
    Contents expected = sample();
    // The script deleted this one, and the library must not see it any more.
    expected.erase("empty");
    EXPECT_EQ(read, expected);
}

TEST_F(DbaFiles, WhatTheLibraryWritesAScriptReads) {
    GDBM_FILE file = gdbm_open(database.c_str(), 0, GDBM_NEWDB, 0600, nullptr);
    ASSERT_NE(file, nullptr);
    // Flag 0 inserts without replacing, and a result of 0 means that the pair was stored.
    for (const auto& [key, value] : sample())
        ASSERT_EQ(gdbm_store(file, datum_of(key), datum_of(value), 0), 0);
    // Closed before the script runs, so that the data is written out and the lock on the file is
    // gone.
    gdbm_close(file);

    // Each pair in hexadecimal, sorted.
    const std::string listed = run(R"(
        $pairs = array();
        for ($k = dba_firstkey($d); $k !== false; $k = dba_nextkey($d)) $pairs[] = bin2hex($k) . "=" . bin2hex(dba_fetch($k, $d));
        sort($pairs);
        echo implode("\n", $pairs);)");
    std::vector<std::string> pairs;
    for (const auto& [key, value] : sample()) pairs.push_back(hex(key) + "=" + hex(value));
    // The map's order will not do: "=" sorts after the digits, so "key 10" comes before "key 1"
    // once the pairs are in hexadecimal.
    std::ranges::sort(pairs);
    std::string expected;
    // The shortest pair is "=", so `expected` is empty before the first pair alone.
    for (const std::string& pair : pairs) expected += (expected.empty() ? "" : "\n") + pair;
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace kiv
