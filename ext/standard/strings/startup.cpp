#include "ext/standard/strings/startup.h"

#include "engine/module/constants.h"
#include "ext/standard/strings/locales.h"
#include "ext/standard/strings/padding.h"
#include "ext/standard/strings/path_names.h"

namespace kiv {

void kiv_string_startup() {
    vorn_register_long_constants({
        {"STR_PAD_LEFT", pad_left},
        {"STR_PAD_RIGHT", pad_right},
        {"STR_PAD_BOTH", pad_both},
        {"PATHINFO_DIRNAME", path_dirname},
        {"PATHINFO_BASENAME", path_basename},
        {"PATHINFO_EXTENSION", path_extension},
    });
    kiv_locale_startup();
}

}  // namespace kiv
