// Reading images from files, URLs and strings.
#include "engine/module/call.h"
#include "ext/gd/functions.h"

namespace kiv {

void fn_imagecreatefromstring(Call& /*call*/) {}
void fn_imagecreatefrompng(Call& /*call*/) {}
void fn_imagecreatefromgif(Call& /*call*/) {}
void fn_imagecreatefromjpeg(Call& /*call*/) {}
void fn_imagecreatefromwbmp(Call& /*call*/) {}
void fn_imagecreatefromgd(Call& /*call*/) {}
void fn_imagecreatefromgd2(Call& /*call*/) {}
void fn_imagecreatefromgd2part(Call& /*call*/) {}

}  // namespace kiv
