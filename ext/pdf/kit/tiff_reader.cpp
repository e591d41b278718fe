// TIFF files, decoded by libtiff from memory: the first directory, as gray or RGB samples of 8 bits.
//
// libtiff's own handlers print to standard error, which is the server's log; each handle gets handlers of its
// own that keep the first message for the image warning instead.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/module/library_handle.h"
#include "ext/pdf/kit/image_readers.h"

namespace kiv {
namespace {

// Decodes a TIFF held in memory into gray or RGB bytes for a PdfImage. pdf_read_tiff checks the
// signature, opens the data through a set of callbacks, and has libtiff convert the picture to
// 32-bit pixels, from which the wanted channels are copied. One TiffInput serves both as the file
// that the callbacks read and as the place where the error handler leaves its message. It must
// therefore outlive the TIFF handle, which holds a pointer to it.
constexpr size_t longest_message = 200;
// Turns dots per centimetre into dots per inch: 100 per centimetre are 254 per inch.
constexpr double centimetres_per_inch = 2.54;
constexpr size_t rgba_bytes = 4;

// The data is a view, so the caller's bytes have to stay in place while libtiff reads. The
// position may lie beyond the end.
struct TiffInput {
    std::string_view data;
    std::uint64_t at = 0;
    char message[longest_message] = "";
};

TiffInput& input_of(thandle_t handle) {
    return *static_cast<TiffInput*>(handle);
}

tmsize_t read_input(thandle_t handle, void* into, tmsize_t count) {
    TiffInput& input = input_of(handle);
    if (count < 0) return -1;
    // After a seek beyond the end nothing is left, and the read returns 0 bytes instead of letting
    // the subtraction wrap.
    const std::uint64_t left = input.at < input.data.size() ? input.data.size() - input.at : 0;
    const auto copied = static_cast<size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), left));
    // The test also avoids forming a pointer from a position beyond the data.
    if (copied != 0) std::memcpy(into, input.data.data() + input.at, copied);
    input.at += copied;
    return static_cast<tmsize_t>(copied);
}

tmsize_t refuse_write(thandle_t /*handle*/, void* /*from*/, tmsize_t /*count*/) {
    return -1;
}

toff_t seek_input(thandle_t handle, toff_t offset, int whence) {
    TiffInput& input = input_of(handle);
    const std::uint64_t base = whence == SEEK_CUR ? input.at : whence == SEEK_END ? input.data.size() : 0;
    // Offsets are unsigned, so a sum that would wrap is refused instead of landing at a small,
    // wrong position. Seeking beyond the end is allowed; read_input deals with it.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    input.at = base + offset;
    return input.at;
}

int close_input(thandle_t /*handle*/) {
    return 0;
}

toff_t size_of_input(thandle_t handle) {
    return input_of(handle).data.size();
}

// Returning 0 tells libtiff that there is no mapping, so it fetches everything through read_input.
int map_nothing(thandle_t /*handle*/, void** /*base*/, toff_t* /*size*/) {
    return 0;
}

void unmap_nothing(thandle_t /*handle*/, void* /*base*/, toff_t /*size*/) {}

[[gnu::format(printf, 4, 0)]] int keep_first_error(TIFF* /*tiff*/, void* user_data, const char* /*module*/,
                                                   const char* format, va_list arguments) {
    auto& input = *static_cast<TiffInput*>(user_data);
    // An empty first byte means that no message is stored yet. vsnprintf cuts a long message to
    // fit and always ends it with a NUL.
    if (input.message[0] == '\0') std::vsnprintf(input.message, sizeof input.message, format, arguments);
    // A result of 1 marks the message as handled, which keeps libtiff from passing it on to its
    // global handler.
    return 1;
}

int ignore_warning(TIFF* /*tiff*/, void* /*user_data*/, const char* /*module*/, const char* /*format*/,
                   va_list /*arguments*/) {
    return 1;
}

using TiffHandle = LibraryHandle<TIFF, TIFFClose>;

// The options are needed only while opening and are freed on return; the TIFF handle keeps the
// settings. A null result means that the options could not be allocated or that libtiff refused
// the data.
TiffHandle open_tiff(TiffInput& input) {
    const LibraryHandle<TIFFOpenOptions, TIFFOpenOptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(pdf_most_image_bytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_first_error, &input);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, &input);
    // In the mode, "r" opens for reading and "m" turns memory mapping off.
    return TiffHandle(TIFFClientOpenExt("image", "rm", &input, read_input, refuse_write, seek_input,
                                        close_input, size_of_input, map_nothing, unmap_nothing,
                                        options.get()));
}

// Extra samples such as alpha do not count: gray with alpha has 2 samples, 1 of them extra, and is
// still gray. Palette images are not, as their colours come from a table.
bool is_gray(TIFF* tiff) {
    std::uint16_t photometric = 0, samples = 1, extra = 0;
    std::uint16_t* extra_kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 0) return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extra_kinds);
    return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
           samples - extra == 1;
}

void read_resolution(TIFF* tiff, PdfImage& image) {
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) == 0 || TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) == 0)
        return;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // A unit that is neither inch nor centimetre gives only the ratio of the sides, not a density,
    // so the scale is 0 and both resolutions become 0.
    const double scale = unit == RESUNIT_INCH ? 1 : unit == RESUNIT_CENTIMETER ? centimetres_per_inch : 0;
    if (!(x > 0 && y > 0)) return;  // also false for NaN
    image.resx = static_cast<float>(x * scale);
    image.resy = static_cast<float>(y * scale);
}

}  // namespace

PdfImageRead pdf_read_tiff(std::string_view data) {
    // The four signatures are classic TIFF and BigTIFF, each in both byte orders. The lengths are
    // given because the literals contain a NUL, at which a plain string would end.
    if (!data.starts_with(std::string_view("II*\0", 4)) && !data.starts_with(std::string_view("MM\0*", 4)) &&
        !data.starts_with(std::string_view("II+\0", 4)) && !data.starts_with(std::string_view("MM\0+", 4)))
        return PdfImageRead::refused("not a TIFF file");
    TiffInput input{.data = data};
    // Captures the input by reference, so it reports whatever message libtiff has left by the time
    // it is called.
    const auto damaged = [&] {
        return PdfImageRead::refused(std::string("the TIFF file is damaged") +
                                     (input.message[0] != '\0' ? std::string(": ") + input.message : ""));
    };
    const auto tiff = open_tiff(input);
    if (!tiff) return damaged();
    std::uint32_t width = 0, height = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) == 0 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) == 0 || width == 0 || height == 0)
        return PdfImageRead::refused("the TIFF file declares no size");
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels * rgba_bytes > pdf_most_image_bytes)
        return PdfImageRead::refused("the TIFF image is too large");
    // libtiff expects a buffer of 1024 bytes here and writes into it why it cannot convert the
    // image.
    char reason[1024] = "";
    if (TIFFRGBAImageOK(tiff.get(), reason) == 0)
        return PdfImageRead::refused(std::string("the TIFF image is not supported: ") + reason);

    std::vector<std::uint32_t> raster(pixels);
    // TOPLEFT puts the top row first, as PDF image data needs it; libtiff's default starts at the
    // bottom. The final 1 makes a decoding error fail the call instead of returning a partly
    // filled raster.
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1) == 0)
        return damaged();
    PdfImage image;
    image.width = width;
    image.height = height;
    image.components = is_gray(tiff.get()) ? 1 : 3;
    image.data.reserve(pixels * image.components);
    for (const std::uint32_t pixel : raster) {
        image.data += static_cast<char>(TIFFGetR(pixel));
        // In a gray image red, green and blue are equal, so red alone is the sample. Alpha is not
        // copied in either case.
        if (image.components == 1) continue;
        image.data += static_cast<char>(TIFFGetG(pixel));
        image.data += static_cast<char>(TIFFGetB(pixel));
    }
    read_resolution(tiff.get(), image);
    return image;
}

}  // namespace kiv
