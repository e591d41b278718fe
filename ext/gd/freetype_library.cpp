// The FreeType library of the process.
#include "ext/gd/freetype_library.h"

#include <freetype/ftdriver.h>
#include <freetype/ftmodapi.h>

#include <memory>

#include "engine/core/unit_state.h"
#include "engine/module/library_handle.h"

namespace kiv {
namespace {

struct FreeTypeState {
    LibraryHandle<FT_LibraryRec_, FT_Done_FreeType> library;
    bool tried = false;
};

ProcessLocal<FreeTypeState> freetype;

}  // namespace

FT_Library kiv_gd_freetype() {
    if (!freetype->tried) {
        freetype->tried = true;
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) return nullptr;
        freetype->library.reset(library);
        // The hinting whose advances come closest to those of the older engine that scripts were written for.
        FT_UInt version = TT_INTERPRETER_VERSION_35;
        FT_Property_Set(library, "truetype", "interpreter-version", &version);
    }
    return freetype->library.get();
}

}  // namespace kiv
