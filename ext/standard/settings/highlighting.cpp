// highlight_file and highlight_string.
#include "engine/module/parse_args.h"
#include "ext/standard/settings/functions.h"
#include "main/files/access.h"
#include "main/files/open.h"
#include "main/highlight_colors.h"
#include "main/output/buffering.h"
#include "main/output/output.h"

namespace kiv {
namespace {

// What a failed attempt has captured is its warning, which goes to the output after all.
Value highlighted(bool as_result, std::invocable auto highlight) {
    if (!as_result) return highlight() == Status::ok;
    Status status = Status::ok;
    const String text = kiv_output_capture([&] { status = highlight(); });
    if (status == Status::ok) return text;
    if (!text.empty()) kiv_output_write(text);
    return false;
}

// A URL goes to its opener, which has rules of its own: only a local name has an owner to check.
bool may_highlight(const Path& file) {
    const bool owned = kiv_is_url_for_opener(file) || kiv_safe_mode_owner_check(file, OwnerCheck::file_only);
    return owned && kiv_basedir_check(file);
}

}  // namespace

void fn_highlight_file(Call& call) {
    ValueRef argument;
    bool as_result = false;
    if (vorn_parse_args(call, "z|b", argument, as_result) != Status::ok) return;
    const String name = call.string(0);
    if (const Path file(name); !file.refused() && !may_highlight(file)) return call.returns(false);
    call.returns(highlighted(as_result,
                             [&] { return vorn_highlight_source_file(name, kiv_load_highlight_colors()); }));
}

void fn_highlight_string(Call& call) {
    ValueRef argument;
    bool as_result = false;
    if (vorn_parse_args(call, "z|b", argument, as_result) != Status::ok) return;
    const String source = call.string(0);
    call.returns(highlighted(as_result, [&] {
        vorn_highlight_source_string(source, kiv_load_highlight_colors());
        return Status::ok;
    }));
}

}  // namespace kiv
