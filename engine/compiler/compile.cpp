#include "engine/compiler/compile.h"

#include "engine/compiler/kept_code.h"
#include "engine/compiler/parser.h"
#include "engine/core/scope_guard.h"
#include "engine/core/stack_guard.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

ProcessLocal<std::vector<std::string>> auto_globals;
ProcessLocal<std::vector<std::string>> deferred_globals;
RequestLocal<HashTable<String>> file_names;

// Code and messages point at these names until the request ends.
const char* lasting_file_name(const String& name) {
    const String* known = file_names->find(name);
    return (known != nullptr ? *known : file_names->add_absent(name, name)).c_str();
}

std::shared_ptr<OpArray> compile(const String& source, const String& name, StartCondition start,
                                 Value default_result, CompileLog* log = nullptr) {
    vorn_check_stack();
    Scanner scanner(source, lasting_file_name(name), start);
    const ScopedChange compiling(compiled_location, &scanner.location());
    Compiler compiler(scanner.location(), log);
    if (vorn_parse(scanner, compiler) != Status::ok) return nullptr;
    return std::move(compiler).finish(std::move(default_result));
}

}  // namespace

std::shared_ptr<OpArray> vorn_compile_file(FileHandle& file) {
    const String& name = file.opened_path.empty() ? file.name : file.opened_path;
    vorn_check_stack();  // endless inclusion ends as it does when each file compiles
    if (std::shared_ptr<OpArray> kept = vorn_kept_code_reuse(file)) {
        vorn_kept_code_hold_file(file.release());
        return kept;
    }
    const std::uint64_t reports_before = vorn_report_count;
    CompileLog log;
    const String& source = file.source();
    std::shared_ptr<OpArray> code = compile(source, name, SC_HTML, 1, &log);
    if (code && vorn_report_count == reports_before) vorn_kept_code_keep(file, source.size(), *code, log);
    return code;
}

std::shared_ptr<OpArray> vorn_compile_string(const String& code, const String& description) {
    return code.empty() ? nullptr : compile(code, description, SC_SCRIPT, {});
}

void vorn_register_auto_global(std::string_view name) {
    auto_globals->emplace_back(name);
}

void vorn_register_deferred_global(std::string_view name) {
    deferred_globals->emplace_back(name);
}

bool vorn_is_deferred_global(std::string_view name) {
    return std::ranges::find(*deferred_globals, name) != deferred_globals->end();
}

bool vorn_is_auto_global(std::string_view name) {
    return std::ranges::find(*auto_globals, name) != auto_globals->end();
}

}  // namespace kiv
