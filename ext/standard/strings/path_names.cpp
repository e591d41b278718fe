#include "ext/standard/strings/path_names.h"

#include "engine/module/parse_args.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/localized.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr size_t none = std::string_view::npos;
constexpr std::string_view separators = "/\\";

// One past `none` is 0, here and below.
std::string_view without_final_separators(std::string_view path) {
    return path.substr(0, path.find_last_not_of(separators) + 1);
}

std::string_view directory_of(std::string_view path) {
    if (path.empty()) return path;
    path = without_final_separators(path);
    const size_t last_separator = path.find_last_of(separators);
    if (!path.empty() && last_separator == none) return ".";
    path = without_final_separators(path.substr(0, last_separator));
    return path.empty() ? "/" : path;
}

Array parts_of(std::string_view path, Long wanted) {
    Array parts;
    if ((wanted & path_dirname) != 0) {
        if (const String directory = kiv_dirname(path); !directory.empty()) parts.set("dirname", directory);
    }
    const String name = kiv_basename(path);
    if ((wanted & path_basename) != 0) parts.set("basename", name);
    const size_t dot = name.view().rfind('.');
    if ((wanted & path_extension) != 0 && dot != none) parts.set("extension", name.substr(dot + 1));
    return parts;
}

}  // namespace

String kiv_basename(std::string_view path, std::string_view suffix) {
    path = up_to_nul(path);
    if (suffix.size() < path.size() && path.ends_with(suffix)) path.remove_suffix(suffix.size());
    path = without_final_separators(path);
    // A backslash separates only in a path without slashes.
    const size_t slash = path.rfind('/');
    return path.substr((slash != none ? slash : path.rfind('\\')) + 1);
}

// The whole text is cut, and only then the result at its first NUL, so "a/b\0/c" has the directory "a/b".
String kiv_dirname(std::string_view path) {
    const size_t drive = path.size() > 1 && localized::is_alpha(path[0]) && path[1] == ':' ? 2 : 0;
    const String directory = String::concat({path.substr(0, drive), directory_of(path.substr(drive))});
    return directory.up_to_nul();
}

void fn_basename(Call& call) {
    String path;
    String suffix;
    if (vorn_parse_args(call, "s|s", path, suffix) != Status::ok) return;
    call.returns(kiv_basename(path, suffix));
}

void fn_dirname(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_dirname(call.string(0)));
}

// Any choice short of all three parts gives only the first that the path has.
void fn_pathinfo(Call& call) {
    constexpr Long all_parts = path_dirname | path_basename | path_extension;
    String path;
    Long wanted = all_parts;
    if (vorn_parse_args(call, "s|l", path, wanted) != Status::ok) return;
    Array parts = parts_of(path, wanted);
    if (wanted == all_parts) return call.returns(std::move(parts));
    call.returns(parts.empty() ? String() : parts.first()->value->as_string());
}

}  // namespace kiv
