// include, require and eval.
#include "engine/compiler/compile.h"
#include "engine/core/host.h"
#include "engine/core/unit_state.h"
#include "engine/executor/execution.h"
#include "engine/executor/instructions.h"
#include "engine/executor/loop.h"

namespace kiv {
namespace {

// The name of eval'd code quotes that of the code around it, so endless nesting takes quadratic memory.
constexpr size_t longest_eval_name = size_t{32} << 10;

// Only the keys matter, and the bool carries nothing. vorn_included_files lists them in the
// table's own order.
RequestLocal<HashTable<bool>> included_files;

// False when the file is there already. A URL has no path and is never remembered.
bool note_included(const FileHandle& file) {
    // An empty path returns before the table is touched, so a URL counts as new each time and
    // include_once runs it again.
    return file.opened_path.empty() || included_files->add(file.opened_path, true) != nullptr;
}

ValueRef run_if_compiled(const std::shared_ptr<OpArray>& code) {
    return code ? vorn_execute(*code) : ValueRef(false);
}

ValueRef evaluate(const String& source) {
    const String name = vorn_format_location_message("eval()'d code");
    if (name.size() > longest_eval_name) report_stack_overflow();
    return run_if_compiled(vorn_compile_string(source, name));
}

ValueRef include(const Path& name, IncludeKind kind) {
    const bool is_required = kind == IncludeKind::require || kind == IncludeKind::require_once;
    const bool only_once = kind == IncludeKind::include_once || kind == IncludeKind::require_once;

    vorn_settle_process();
    // A refused name turns into a missing file, so both share the failure path below.
    std::optional<FileHandle> file = name.refused() ? std::nullopt : host.open_file(name);
    if (!file) {
        host.message(is_required ? HostMessage::failed_require_open : HostMessage::failed_include_open,
                     name.shown());
        if (is_required) vorn_bailout();
        return false;
    }
    // For the _once kinds the path goes in before compiling, so a file that names itself in an
    // include_once gets true instead of recursing. It also stays recorded if compiling then fails.
    if (only_once && !note_included(*file)) return true;
    const std::shared_ptr<OpArray> code = vorn_compile_file(*file);
    // Records a plain include, and only when it compiled. For the _once kinds the path is in
    // already, and the false is ignored.
    if (code) note_included(*file);
    // Lets go of the file before its code runs, so that nested includes do not hold one handle per
    // level.
    file.reset();
    return run_if_compiled(code);
}

}  // namespace

void op_include_or_eval(Frame& frame, const Instruction& instruction) {
    const String text = Input(frame, instruction.op1)->to_string();
    const auto kind = instruction.op2.as<IncludeKind>();
    put_result(frame, instruction,
               Variable::result(kind == IncludeKind::eval ? evaluate(text) : include(Path(text), kind)));
}

Array vorn_included_files() {
    Array paths;
    for (const auto& file : *included_files) paths.append(file.key().to_string());
    return paths;
}

}  // namespace kiv
