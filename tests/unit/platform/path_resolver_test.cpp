// The resolver against its oracle, the kernel.
#include "platform/path_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Builds a small tree of files and links and makes it the current directory, since most names
// under test are relative. The root is made canonical so that results can be compared with it as
// text.
class PathResolver : public testing::Test {
protected:
    void SetUp() override {
        std::string name = fs::temp_directory_path() / "kiv-paths-XXXXXX";
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root_ = fs::canonical(name);
        fs::create_directories(root_ / "dir/dir");
        fs::current_path(root_);
        std::ofstream("file").put('a');
        std::ofstream("dir/file").put('b');
        fs::create_symlink("dir/dir", "deep");
        fs::create_symlink(root_ / "file", "dir/absolute");
        // A relative target counts from the link's own directory, so dir/up leads back to dir and
        // can be repeated without end in a name.
        fs::create_symlink("../dir/", "dir/up");
        fs::create_symlink("dir/missing", "dangling");
        fs::create_symlink("loop", "loop");
    }

    void TearDown() override {
        // The process leaves the tree before it is removed; start_ was taken at construction,
        // before SetUp changed directory.
        fs::current_path(start_);
        fs::remove_all(root_);
    }

    // Puts ROOT in place of the random directory name. A failed expansion shows as an empty
    // string.
    std::string expanded(std::string_view name) const {
        const std::string text = kiv_expand_path(Path(name)).value_or("");
        return text.starts_with(root_.native()) ? "ROOT" + text.substr(root_.native().size()) : text;
    }

private:
    fs::path start_ = fs::current_path();
    fs::path root_;
};

// The list grows while it is walked, level by level, so the first name with four slashes means
// that all shorter ones have been extended. Ten components over four levels give 1 + 10 + 100 +
// 1000 + 10000 = 11111 names.
std::vector<std::string> names_of_up_to_four_components() {
    std::vector<std::string> names{"."};
    for (size_t next = 0; std::ranges::count(names[next], '/') < 4; ++next) {
        for (const char* component :
             {"", ".", "..", "dir", "file", "deep", "absolute", "up", "dangling", "missing"}) {
            names.push_back(names[next] + "/" + component);
        }
    }
    return names;
}

// The inode that was opened, or the negated errno.
long outcome_of(const Descriptor& file) {
    struct stat status {};
    // Without a descriptor fstat is not called, so errno is still that of the failed open. Nothing
    // may come between the open and this function.
    return file && fstat(file.get(), &status) == 0 ? static_cast<long>(status.st_ino) : -errno;
}

TEST_F(PathResolver, OpensWhatTheKernelOpensAndFailsAsItFails) {
    for (const std::string& name : names_of_up_to_four_components()) {
        const long expected = outcome_of(open_path(Path(name), O_RDONLY));
        const std::optional<ResolvedPath> resolved = kiv_cwd_resolve(Path(name));
        // Resolving succeeds even for names that cannot be opened; the error must come from the
        // open that follows.
        ASSERT_TRUE(resolved) << name;
        ASSERT_EQ(outcome_of(open_resolved_path(resolved->system_name, O_RDONLY)), expected) << name;

        std::string opened_path;
        ASSERT_EQ(outcome_of(open_and_resolve_path(Path(name), O_RDONLY, opened_path)), expected) << name;
        if (expected < 0) continue;
        ASSERT_EQ(resolved->text, fs::canonical(name)) << name;
        ASSERT_EQ(opened_path, resolved->text) << name;
    }
}

TEST_F(PathResolver, ExpandsNamesThatDoNotExist) {
    EXPECT_EQ(expanded(""), "ROOT");
    EXPECT_EQ(expanded("dangling"), "ROOT/dir/missing");
    // Links are followed before ".." applies: deep is dir/dir, so deep/.. is dir. From new on
    // nothing exists, and the rest is reduced as text.
    EXPECT_EQ(expanded("deep/../new/./a//b/../c/"), "ROOT/dir/new/a/c");
    EXPECT_EQ(expanded("C:\\a/.../b"), "ROOT/C:\\a/.../b");
    EXPECT_EQ(expanded("//../.."), "/");
}

TEST_F(PathResolver, CanLeaveTheLastLinkAlone) {
    // Only the last component is left alone; deep, earlier in the name, is still followed.
    EXPECT_TRUE(kiv_cwd_resolve(Path("deep/../absolute"), LastComponent::unfollowed)
                    ->text.ends_with("/dir/absolute"));
}

TEST_F(PathResolver, RefusesLoopsNulsAndOverlongNames) {
    // The explicit length 9 carries the NUL into the name, which would otherwise end there and
    // find the existing file. The name of x's is shorter than PATH_MAX by itself, but not with the
    // current directory before it.
    const std::pair<std::string, int> cases[] = {
        {"loop/x", ELOOP},
        {std::string("file\0.txt", 9), ENOENT},
        {std::string(PATH_MAX - 2, 'x'), ENAMETOOLONG},
    };
    for (const auto& [name, error] : cases) {
        EXPECT_FALSE(kiv_cwd_resolve(Path(name)));
        EXPECT_EQ(errno, error);
    }
}

}  // namespace
}  // namespace kiv
