// Opening, placing and closing images, from files, from data in memory and from GD images, and thumbnails.
#include <gd.h>

#include "engine/core/sizes.h"
#include "engine/value/number_text.h"
#include "ext/pdf/functions.h"
#include "ext/pdf/kit/image_readers.h"
#include "ext/pdf/pdf_object.h"
#include "ext/standard/images/gd_image_hook.h"

namespace kiv {
namespace {

// What an opener answers when the kit gives -1. The handle 0 is what most have always answered.
enum class OnFailure : std::uint8_t { zero, false_value };

// Handles given to scripts are one higher than the kit's: kit image 0 is answered as 1, and -1
// comes out as 0. Only with OnFailure::false_value is a failure caught before that conversion.
void answer_image(Call& call, int image, OnFailure on_failure) {
    if (image < 0 && on_failure == OnFailure::false_value) return call.returns(false);
    call.returns(pdf_handle_value(image));
}

// A file of one kind, without a mask: pdf_open_gif, pdf_open_jpeg and their like.
void open_image_file(Call& call, std::string_view type) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String name = call.string(1);
    const WholeFile input = pdf_read_input_file(name);
    // Two failures part ways here. A file that is not admitted gives false at once, while one that
    // could not be read goes on to the kit with its failure text and ends as handle 0.
    if (!input.admitted) return call.returns(false);
    const std::string shown = pdf_c_text(name);
    const int image = pdf_run(pdf, [&](PdfDocument& document) {
        // The empty parameter and the 0 say that neither a mask nor any other option is given.
        return document.open_image_file(type, shown, input.bytes, input.failure, "", 0);
    });
    answer_image(call, image, OnFailure::zero);
}

// The samples of a GD image as 8-bit RGB, from its palette or its full colours, the low 8 bits of each entry.
std::string rgb_samples(const gdImage& image) {
    std::string samples;
    // Room for all samples is reserved at once: 100 by 50 pixels at 3 bytes each take 15000. The
    // multiplications go through checked_size because the dimensions come from the image.
    samples.reserve(
        checked_size(checked_size(static_cast<size_t>(image.sx), static_cast<size_t>(image.sy)), 3));
    const auto add = [&](int red, int green, int blue) {
        samples +=
            {static_cast<char>(red & 0xFF), static_cast<char>(green & 0xFF), static_cast<char>(blue & 0xFF)};
    };
    // Samples are laid out row by row from y = 0, each pixel as red, green, blue with no padding
    // between rows. The raw layout in pdf_open_memory_image describes exactly this order.
    for (int y = 0; y < image.sy; ++y) {
        for (int x = 0; x < image.sx; ++x) {
            if (image.trueColor != 0) {
                // A full colour pixel packs its channels into one int. Its alpha is not read, so
                // transparency does not reach the document.
                const int colour = image.tpixels[y][x];
                add(gdTrueColorGetRed(colour), gdTrueColorGetGreen(colour), gdTrueColorGetBlue(colour));
            } else {
                // A palette pixel is an index into three parallel tables, one for each channel.
                const int index = image.pixels[y][x];
                add(image.red[index], image.green[index], image.blue[index]);
            }
        }
    }
    return samples;
}

}  // namespace

// Three arguments, or five with the string and integer parameters; only "masked" makes the integer an image.
void fn_pdf_open_image_file(Call& call) {
    // Four arguments are refused: the string and the integer parameter come together or not at
    // all.
    if (call.count() != 3 && call.count() != 5) return call.wrong_arg_count();
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string type = pdf_c_text(call.string(1));
    const String name = call.string(2);
    const std::string parameter = call.has(3) ? pdf_c_text(call.string(3)) : "";
    const std::int64_t integer = call.has(4) ? call.integer(4) : 0;
    // With "masked", the integer is a handle from the script and is lowered to the kit's
    // numbering, so 4 becomes 3. With other parameters it is a plain number and must stay
    // unchanged.
    const std::int64_t mask = parameter == "masked" ? integer - 1 : integer;
    const WholeFile input = pdf_read_input_file(name);
    if (!input.admitted) return call.returns(false);
    const std::string shown = pdf_c_text(name);
    const int image = pdf_run(pdf, [&](PdfDocument& document) {
        return document.open_image_file(type, shown, input.bytes, input.failure, parameter, mask);
    });
    // Failure gives false here, the same answer as for a file that is not admitted, and not the 0
    // of the single-format openers.
    answer_image(call, image, OnFailure::false_value);
}

void fn_pdf_open_gif(Call& call) {
    open_image_file(call, "gif");
}
void fn_pdf_open_jpeg(Call& call) {
    open_image_file(call, "jpeg");
}
void fn_pdf_open_png(Call& call) {
    open_image_file(call, "png");
}
void fn_pdf_open_tiff(Call& call) {
    open_image_file(call, "tiff");
}

void fn_pdf_open_ccitt(Call& call) {
    if (!call.expect_args(7)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const String name = call.string(1);
    // A CCITT file is opened with its size and coding supplied by the script, so the layout is
    // collected before the file is read. The two flags are true for any integer other than 0.
    const PdfCcittLayout layout{.width = call.integer(2),
                                .height = call.integer(3),
                                .bit_reverse = call.integer(4) != 0,
                                .k = call.integer(5),
                                .black_is_1 = call.integer(6) != 0};
    const WholeFile input = pdf_read_input_file(name);
    if (!input.admitted) return call.returns(false);
    const std::string shown = pdf_c_text(name);
    const int image = pdf_run(pdf, [&](PdfDocument& document) {
        // The read failure travels with the bytes, so the kit deals with it as part of opening the
        // image.
        return document.open_ccitt(shown, input.bytes, input.failure, layout);
    });
    answer_image(call, image, OnFailure::zero);
}

// The length is held to the data that there is.
void fn_pdf_open_image(Call& call) {
    if (!call.expect_args(10)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::string type = pdf_c_text(call.string(1));
    const std::string source = pdf_c_text(call.string(2));
    const String data = call.string(3);
    const Long length = call.integer(4);
    const PdfRawLayout layout{.width = call.integer(5),
                              .height = call.integer(6),
                              .components = call.integer(7),
                              .bits = call.integer(8)};
    const String parameters = call.string(9);
    // A negative length must become 0 before the cast, or it would turn into a huge size and
    // select everything. substr then cuts at the end: for 10 bytes of data, a length of 20 gives
    // 10 and -5 gives none. The view points into `data`, which has to outlive the run below.
    const std::string_view bytes =
        std::string_view(data).substr(0, static_cast<size_t>(std::max<Long>(length, 0)));
    const int image = pdf_run(pdf, [&](PdfDocument& document) {
        return document.open_image(type, source, bytes, layout, parameters);
    });
    answer_image(call, image, OnFailure::zero);
}

// The GD module may be left out of a build, or out of the modules that a server starts.
void fn_pdf_open_memory_image(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // An empty hook means that no GD module has registered itself. The call ends with the error
    // and opens nothing.
    if (gd_image_hook->find == nullptr) {
        return vorn_report_error(
            Level::error,
            "Unable to find handle for GD image stream. Please check the GD extension is loaded.");
    }
    const HeldGdImage gd = gd_image_hook->find(call, 1);
    // A second argument that yields no GD image ends the call, with no result set here.
    if (gd.image == nullptr) return;
    // Three components of 8 bits match what rgb_samples writes; change one only together with the
    // other.
    const PdfRawLayout layout{.width = gd.image->sx, .height = gd.image->sy, .components = 3, .bits = 8};
    // Without samples, the kit refuses an image that is too large by its size alone.
    const bool too_large = std::uint64_t{3} * layout.width * layout.height > pdf_most_image_bytes;
    // The size test comes before the copy, so no buffer is built for an image that will be
    // refused. The kit is still called with the empty samples, and its refusal becomes the usual
    // false.
    const std::string samples = too_large ? std::string() : rgb_samples(*gd.image);
    const int image = pdf_run(pdf, [&](PdfDocument& document) {
        return document.open_image("raw", "memory", samples, layout, "");
    });
    answer_image(call, image, OnFailure::false_value);
}

void fn_pdf_close_image(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // pdf_handle_argument gives the handle in the kit's own numbering, so no adjustment is made
    // here or in the functions below.
    const std::int64_t image = pdf_handle_argument(call, 1);
    pdf_run(pdf, [&](PdfDocument& document) { document.close_image(image); });
    call.returns(true);
}

void fn_pdf_place_image(Call& call) {
    if (!call.expect_args(5)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::int64_t image = pdf_handle_argument(call, 1);
    const float x = pdf_float_argument(call, 2);
    const float y = pdf_float_argument(call, 3);
    const float scale = pdf_float_argument(call, 4);
    // The outcome of the placement is not examined; the script gets true once pdf_run has
    // returned.
    pdf_run(pdf, [&](PdfDocument& document) { document.place_image(image, x, y, scale); });
    call.returns(true);
}

namespace {

// Width and height are read through the kit's general get_value, which selects by key and takes
// the image as a float.
void image_value(Call& call, const char* key) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    // The handle is converted to a float only to fit that parameter; whole numbers up to 16777216
    // pass through it exactly.
    const float image = pdf_float(static_cast<double>(pdf_handle_argument(call, 1)));
    const float value = pdf_run(pdf, [&](PdfDocument& document) { return document.get_value(key, image); });
    // The kit answers with a float, so the script's integer is made here: 640.0 is returned as
    // 640.
    call.returns(double_to_long(value));
}

}  // namespace

void fn_pdf_get_image_width(Call& call) {
    image_value(call, "imagewidth");
}
void fn_pdf_get_image_height(Call& call) {
    image_value(call, "imageheight");
}

void fn_pdf_add_thumbnail(Call& call) {
    if (!call.expect_args(2)) return;
    const auto pdf = pdf_document_argument(call);
    if (!pdf) return;
    const std::int64_t image = pdf_handle_argument(call, 1);
    // Takes an image that is already open, named by its handle, and does not close it here.
    pdf_run(pdf, [&](PdfDocument& document) { document.add_thumbnail(image); });
    call.returns(true);
}

}  // namespace kiv
