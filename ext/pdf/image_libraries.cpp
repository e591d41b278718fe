// The functions of libpng and libtiff that the kit's image readers call, each library opened at its first.
#include "platform/deferred_library.h"

namespace kiv {

// Binds the entry points of libpng and libtiff by name, one macro use for each library: a tag, the
// soname, a null argument, then the functions. The soname carries the major ABI number, so the
// signatures compiled against must belong to that ABI. png_set_longjmp_fn is listed because
// libpng's png_jmpbuf, which a reader uses with setjmp, is a macro over it.
KIV_DEFERRED_LIBRARY(png_library, "libpng16.so.16", nullptr, png_create_info_struct, png_create_read_struct_2,
                     png_destroy_read_struct, png_error, png_get_IHDR, png_get_PLTE, png_get_bit_depth,
                     png_get_channels, png_get_error_ptr, png_get_io_ptr, png_get_mem_ptr, png_get_pHYs,
                     png_get_rowbytes, png_get_tRNS, png_longjmp, png_read_image, png_read_info,
                     png_read_update_info, png_set_interlace_handling, png_set_longjmp_fn, png_set_read_fn,
                     png_set_strip_16, png_set_strip_alpha, png_set_user_limits, png_sig_cmp)

KIV_DEFERRED_LIBRARY(tiff_library, "libtiff.so.6", nullptr, TIFFClientOpenExt, TIFFClose, TIFFGetField,
                     TIFFGetFieldDefaulted, TIFFOpenOptionsAlloc, TIFFOpenOptionsFree,
                     TIFFOpenOptionsSetErrorHandlerExtR, TIFFOpenOptionsSetMaxSingleMemAlloc,
                     TIFFOpenOptionsSetWarningHandlerExtR, TIFFRGBAImageOK, TIFFReadRGBAImageOriented)

}  // namespace kiv
