// dba_open, dba_popen and dba_close.
//
// An id is a plain integer, not a resource Value, so it holds a reference of the resource itself: the one
// that the script gives back with dba_close, or the request's end. Every dba_popen gets a new id, also for a
// database that the process already has open.
#include "ext/dba/databases.h"

#include <vector>

#include "engine/core/errors.h"
#include "engine/module/persistent.h"
#include "ext/dba/functions.h"
#include "main/files/access.h"

namespace kiv {
namespace {

class DbaLink final : public ResourceObject {
public:
    DbaLink(std::shared_ptr<DbaDatabase> shared, bool persistent)
        : database(std::move(shared)), persistent_(persistent) {}

    const char* type_name() const override { return persistent_ ? "dba persistent" : "dba"; }

    const std::shared_ptr<DbaDatabase> database;

private:
    bool persistent_;
};

class PersistentDatabase final : public PersistentObject {
public:
    explicit PersistentDatabase(std::shared_ptr<DbaDatabase> shared) : database(std::move(shared)) {}

    const std::shared_ptr<DbaDatabase> database;
};

using DatabaseKey = PersistentKey<PersistentDatabase>;

// All the arguments as the script wrote them, the mode text too, so that "r" and "rw" open the file twice.
// Each request works in its script's folder, though, so the file goes in by its full name: "a.db" in another
// folder is another database.
DatabaseKey key_of(std::span<const String> texts, std::string_view full_name) {
    std::vector<std::string_view> parts(texts.begin(), texts.end());
    parts.front() = full_name;
    return DatabaseKey(parts);
}

// Only the first letter counts.
std::optional<DbaMode> mode_of(std::string_view text) {
    switch (text.empty() ? '\0' : text.front()) {
        case 'r': return DbaMode::read;
        case 'w': return DbaMode::write;
        case 'n': return DbaMode::create_new;
        case 'c': return DbaMode::create;
        default: return std::nullopt;
    }
}

Long new_id(std::shared_ptr<DbaDatabase> database, bool persistent) {
    const Value handle = vorn_resource_add(std::make_shared<DbaLink>(std::move(database), persistent));
    vorn_resource_retain(handle.as_long());
    return handle.as_long();
}

// The checks warn when they refuse. gdbm keeps the name that it opened, to rebuild the file beside it in
// dba_optimize, and a persistent database outlives its request's working folder: so the name that the handler
// gets is the full one, free of links.
std::unique_ptr<DbaFile> open_file(const DbaHandler& handler, const Path& file, std::string_view mode_text,
                                   DbaMode mode, std::span<const String> arguments) {
    const std::optional<Path> admitted = kiv_admit_path(file, owner_check_of_mode(mode_text));
    if (!admitted) return nullptr;
    std::unique_ptr<DbaFile> opened;
    if (const std::optional<ResolvedPath> full = kiv_cwd_resolve(*admitted))
        opened = handler.open({full->system_name, mode, arguments});
    if (!opened) vorn_report_error(Level::warning, "driver initialization failed");
    return opened;
}

// A database that the process holds is found before the handler and the mode are looked at, but its file is
// checked again: the settings that admit it may differ from one folder to another.
Value open_database(Call& call, bool persistent) {
    if (!call.expect_at_least(3)) return Value();
    std::vector<String> texts;
    texts.reserve(call.count());
    for (size_t position = 0; position < call.count(); ++position) texts.push_back(call.string(position));
    const Path file(texts[0]);
    const std::string_view mode_text = texts[1];

    std::optional<DatabaseKey> key;
    if (persistent) {
        key.emplace(key_of(texts, kiv_expand_path(file).value_or(std::string(file.view()))));
        if (const auto known = vorn_persistent_find(*key)) {
            if (!kiv_admit_path(file, owner_check_of_mode(mode_text))) return false;
            return new_id(known.object->database, true);
        }
    }

    const DbaHandler* handler = dba_find_handler(texts[2]);
    if (handler == nullptr) {
        vorn_report_error(Level::warning, "no such handler: %s", texts[2].c_str());
        return false;
    }
    const std::optional<DbaMode> mode = mode_of(mode_text);
    if (!mode) {
        vorn_report_error(Level::warning, "illegal DBA mode: %s", texts[1].c_str());
        return false;
    }
    std::unique_ptr<DbaFile> opened =
        open_file(*handler, file, mode_text, *mode, std::span(texts).subspan(3));
    if (!opened) return false;
    auto database = std::make_shared<DbaDatabase>(std::move(opened), *mode);
    if (key) vorn_persistent_add(*key, std::make_shared<PersistentDatabase>(database));
    return new_id(std::move(database), persistent);
}

// Ids are integers, so an id of another kind is as unknown as one that never was.
Resource<DbaLink> find_link(Call& call, size_t position) {
    const Long id = call.integer(position);
    Resource<DbaLink> link = vorn_resource_find<DbaLink>(id);
    if (!link) call.fail("Unable to find DBA identifier %d", id);
    return link;
}

}  // namespace

std::shared_ptr<DbaDatabase> dba_database_argument(Call& call, size_t position) {
    const Resource<DbaLink> link = find_link(call, position);
    return link ? link->database : nullptr;
}

void fn_dba_open(Call& call) {
    call.returns(open_database(call, false));
}

void fn_dba_popen(Call& call) {
    call.returns(open_database(call, true));
}

// A persistent database stays open in the pool.
void fn_dba_close(Call& call) {
    if (!call.expect_args(1)) return;
    if (const Resource<DbaLink> link = find_link(call, 0)) link.close();
}

}  // namespace kiv
