// Black-and-white WBMP from images and from JPEG and PNG files.
#include "engine/module/call.h"
#include "ext/gd/functions.h"

namespace kiv {

void fn_jpeg2wbmp(Call& /*call*/) {}
void fn_png2wbmp(Call& /*call*/) {}
void fn_image2wbmp(Call& /*call*/) {}

}  // namespace kiv
