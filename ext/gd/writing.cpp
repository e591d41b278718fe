// Writing images to the response or to a file.
#include "engine/module/call.h"
#include "ext/gd/functions.h"

namespace kiv {

void fn_imagepng(Call& /*call*/) {}
void fn_imagegif(Call& /*call*/) {}
void fn_imagejpeg(Call& /*call*/) {}
void fn_imagewbmp(Call& /*call*/) {}
void fn_imagegd(Call& /*call*/) {}
void fn_imagegd2(Call& /*call*/) {}

}  // namespace kiv
