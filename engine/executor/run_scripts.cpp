/*
 * Runs script files one after another; the first failure ends a require with Status::failed, while
 * an include passes over it and still returns Status::ok.
 */
#include "engine/executor/run_scripts.h"

#include "engine/executor/execution.h"

namespace kiv {
namespace {

bool open_and_run(const Path& name) {
    std::optional<FileHandle> file = host.open_file(name);
    if (!file) host.message(HostMessage::failed_include_open, name.shown());
    return file && vorn_run_script(*file);
}

}  // namespace

Status vorn_run_scripts(ScriptKind kind, std::span<const Path> names) {
    for (const Path& name : names) {
        if (!open_and_run(name) && kind == ScriptKind::require) return Status::failed;
    }
    return Status::ok;
}

}  // namespace kiv
