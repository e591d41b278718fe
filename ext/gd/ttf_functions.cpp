// imagettftext and imagettfbbox.
#include "engine/module/call.h"
#include "ext/gd/arithmetic.h"
#include "ext/gd/functions.h"
#include "ext/gd/image.h"
#include "ext/gd/ttf_text.h"
#include "main/files/access.h"

namespace kiv {
namespace {

// The font is checked on every call, before the cache is looked at, and the cache knows it by the name it
// resolves to: two scripts' "font.ttf" may be different files.
std::optional<std::string> admitted_font(const Path& name) {
    const std::optional<ResolvedPath> resolved = kiv_resolve_for_checks(name);
    if (!resolved || !kiv_passes_checks(name, *resolved, OwnerCheck::existing_file)) return std::nullopt;
    return resolved->text;
}

void render(Call& call, gdImagePtr image, TtfText& request, const Path& font) {
    std::optional<std::string> key = admitted_font(font);
    if (!key) return call.fail("%s", "Could not find/open font");
    request.font_key = std::move(*key);
    const auto rendered = kiv_ttf_render(image, request);
    if (const auto* error = std::get_if<const char*>(&rendered)) return call.fail("%s", *error);
    Array corners;
    for (const std::int64_t v : std::get<TtfCorners>(rendered)) corners.append(Value(Long{narrowed(v)}));
    call.returns(Value(std::move(corners)));
}

}  // namespace

void fn_imagettftext(Call& call) {
    if (!call.expect_args(8)) return;
    const Resource<GdImage> image = call.resource<GdImage>(0);
    if (!image) return;
    TtfText request;
    request.size = call.real(1);
    request.angle = call.real(2) * radians_per_degree;
    const Path font = call.path(6);
    const String text = call.string(7);
    request.text = text.view();
    request.x = call.integer(3);
    request.y = call.integer(4);
    request.colour = call.integer(5);
    render(call, image->get(), request, font);
}

// Measured as if drawn at (-1, -1), which every value shows.
void fn_imagettfbbox(Call& call) {
    if (!call.expect_args(4)) return;
    TtfText request{.x = -1, .y = -1, .colour = -1};
    request.size = call.real(0);
    request.angle = call.real(1) * radians_per_degree;
    const Path font = call.path(2);
    const String text = call.string(3);
    request.text = text.view();
    render(call, nullptr, request, font);
}

}  // namespace kiv
