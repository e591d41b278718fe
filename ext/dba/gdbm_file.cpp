// gdbm locks the file while it is open, without waiting: a writer excludes every other open of the file, in
// this process as well, and readers share it. A persistent writer in one server process therefore makes every
// other process's open for writing fail at once, for as long as that process lives.
#include "ext/dba/gdbm_file.h"

#include <gdbm.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "engine/core/sizes.h"
#include "engine/module/library_handle.h"
#include "engine/value/number_text.h"

namespace kiv {
namespace {

// So every key and value that a script has fits a datum.
static_assert(max_size <= size_t{INT_MAX});

constexpr int default_permission = 0644;

using GdbmHandle = LibraryHandle<gdbm_file_info, gdbm_close>;

// What gdbm_fetch, gdbm_firstkey and gdbm_nextkey give is the caller's, from malloc.
void free_bytes(char* bytes) {
    std::free(bytes);
}

using GdbmBytes = LibraryHandle<char, free_bytes>;

// The library's flags are not the order of the modes. A program that the script starts must not inherit the
// descriptor, nor with it the lock.
constexpr int open_flags(DbaMode mode) {
    switch (mode) {
        case DbaMode::read: return GDBM_READER | GDBM_CLOEXEC;
        case DbaMode::write: return GDBM_WRITER | GDBM_CLOEXEC;
        case DbaMode::create_new: return GDBM_NEWDB | GDBM_CLOEXEC;
        case DbaMode::create: return GDBM_WRCREAT | GDBM_CLOEXEC;
    }
    return GDBM_READER | GDBM_CLOEXEC;
}

// gdbm takes an empty key for the empty key when it reads, but refuses a null pointer when it stores.
datum datum_of(std::string_view bytes) {
    static char no_bytes = 0;
    char* start = bytes.empty() ? &no_bytes : const_cast<char*>(bytes.data());
    return {start, static_cast<int>(bytes.size())};
}

// An empty key or value comes with a pointer, so only a null one means none.
std::optional<String> copy_of(const datum& found) {
    if (found.dptr == nullptr || found.dsize < 0) return std::nullopt;
    return String(std::string_view(found.dptr, static_cast<size_t>(found.dsize)));
}

class GdbmFile final : public DbaFile {
public:
    explicit GdbmFile(GdbmHandle file) : file_(std::move(file)) {}

    std::optional<String> fetch(std::string_view key) override {
        const datum found = gdbm_fetch(file_.get(), datum_of(key));
        const GdbmBytes owned(found.dptr);
        return copy_of(found);
    }

    // The line on the process's standard output, and not in the response, is for whoever runs the server. Its
    // "XXX" is part of the text that a refused store has always printed, which log watchers may look for; it
    // marks nothing left to do.
    bool store(std::string_view key, std::string_view value, Store how) override {
        const int flag = how == Store::insert ? GDBM_INSERT : GDBM_REPLACE;
        if (gdbm_store(file_.get(), datum_of(key), datum_of(value), flag) == 0) return true;
        std::printf("XXX %s\n", gdbm_strerror(gdbm_errno));
        return false;
    }

    bool exists(std::string_view key) override { return gdbm_exists(file_.get(), datum_of(key)) != 0; }
    bool remove(std::string_view key) override { return gdbm_delete(file_.get(), datum_of(key)) == 0; }

    std::optional<String> first_key() override {
        cursor_.reset();
        return moved_to(gdbm_firstkey(file_.get()));
    }

    // After the key under the cursor is deleted the walk ends early, as gdbm no longer finds its place.
    std::optional<String> next_key() override {
        if (!cursor_) return std::nullopt;
        return moved_to(gdbm_nextkey(file_.get(), {cursor_.get(), cursor_size_}));
    }

    // gdbm rebuilds the file under a new name in its folder, which must therefore be writable.
    bool optimize() override { return gdbm_reorganize(file_.get()) == 0; }
    bool sync() override { return gdbm_sync(file_.get()) == 0; }

private:
    std::optional<String> moved_to(const datum& key) {
        cursor_.reset(key.dptr);
        cursor_size_ = key.dsize;
        return copy_of(key);
    }

    GdbmHandle file_;
    GdbmBytes cursor_;  // the key that the walk gave last
    int cursor_size_ = 0;
};

}  // namespace

std::unique_ptr<DbaFile> dba_open_gdbm(const DbaOpening& opening) {
    const int permission =
        opening.arguments.empty() ? default_permission : read_long(opening.arguments.front()).value;
    GdbmHandle file(gdbm_open(opening.file.c_str(), 0, open_flags(opening.mode), permission, nullptr));
    if (!file) return nullptr;
    return std::make_unique<GdbmFile>(std::move(file));
}

}  // namespace kiv
