#include "engine/compiler/kept_code.h"

#include <chrono>
#include <string>
#include <vector>

#include "engine/compiler/frozen_code.h"
#include "engine/core/bounded_cache.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

// Each process of a prefork server keeps its own.
constexpr size_t most_kept_files = 1024;
constexpr size_t most_kept_bytes = size_t{16} << 20;

// Longer than a tick of any file system's clock.
constexpr std::chrono::seconds settling_time{1};

// The file name that the code made from it carries, which lives as long as any request that was given it.
struct LastingName {
    const std::string text;
    bool in_use = false;  // by this request, which holds it then
};

struct KeptFile {
    FileIdentity identity;
    FrozenFile code;
    std::shared_ptr<LastingName> name;
    size_t bytes = 0;        // what the entry takes without its kept steps
    size_t steps_bytes = 0;  // what they took when it was last counted
};

struct KeptFiles {
    BoundedCache<KeptFile> files{most_kept_files, most_kept_bytes};
    std::uint64_t reuses = 0;
    std::string key;  // the last key, in a buffer of its own so that making one takes no memory
    Descriptor held_file;

    // Code and messages may point at these names until the request's memory is swept, even where the
    // request has let their entries go.
    std::vector<std::shared_ptr<LastingName>> names_in_use;
};

ProcessLocal<KeptFiles> kept;

// The resolved path and the directives that change what compiling makes. None for a file that is not kept.
const std::string* key_of(const FileHandle& file) {
    if (!file.identity || file.opened_path.empty()) return nullptr;
    std::string& key = kept->key;
    key.assign(file.opened_path.view()).push_back('\0');
    for (const bool setting : {engine_settings.short_open_tag, engine_settings.asp_tags,
                               engine_settings.allow_call_time_pass_reference})
        key.push_back(setting ? '1' : '0');
    return &key;
}

bool has_settled(const FileIdentity& identity) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::int64_t latest = std::max(identity.modified_ns, identity.changed_ns);
    return now - latest >= std::chrono::nanoseconds(settling_time).count();
}

}  // namespace

std::shared_ptr<OpArray> vorn_kept_code_reuse(const FileHandle& file) {
    const std::string* key = key_of(file);
    if (key == nullptr) return nullptr;
    KeptFile* found = kept->files.find(*key);
    if (found == nullptr) return nullptr;
    if (found->identity != *file.identity) {
        kept->files.remove(*key);
        return nullptr;
    }
    if (!vorn_frozen_code_still_holds(found->code)) return nullptr;
    // The steps that earlier requests kept are counted as they come back.
    if (const size_t steps_bytes = vorn_kept_steps_bytes(found->code); steps_bytes != found->steps_bytes) {
        found->steps_bytes = steps_bytes;
        if (!kept->files.recount(*key, found->bytes + steps_bytes)) return nullptr;
    }
    ++kept->reuses;
    if (!std::exchange(found->name->in_use, true)) kept->names_in_use.push_back(found->name);
    return vorn_thaw_code(found->code, found->name->text.c_str());
}

// A file that gave other bytes than its size says, as those of /proc do, can change without its status.
void vorn_kept_code_keep(const FileHandle& file, size_t source_size, const OpArray& code,
                         const CompileLog& log) {
    const std::string* key = key_of(file);
    if (key == nullptr || source_size != file.identity->size || !has_settled(*file.identity)) return;
    std::optional<FrozenFile> frozen = vorn_freeze_code(code, log);
    if (!frozen) return;
    auto name = std::make_shared<LastingName>(std::string(file.opened_path.view()));
    const size_t bytes = frozen->bytes + key->size() + name->text.size();
    kept->files.put(*key, {*file.identity, std::move(*frozen), std::move(name), bytes}, bytes);
}

void vorn_kept_code_request_swept() {
    KeptFiles* files = kept.if_used();
    if (files == nullptr) return;
    for (const std::shared_ptr<LastingName>& name : files->names_in_use) name->in_use = false;
    files->names_in_use.clear();
}

void vorn_kept_code_hold_file(Descriptor file) {
    kept->held_file = std::move(file);  // which closes one held before
    unsettled.kept_file = true;
}

void vorn_kept_code_close_file() {
    unsettled.kept_file = false;
    if (KeptFiles* const files = kept.if_used()) files->held_file = Descriptor();
}

std::uint64_t vorn_kept_code_reuses() {
    return kept->reuses;
}

}  // namespace kiv
