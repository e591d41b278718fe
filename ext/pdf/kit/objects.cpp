// The kit's images, thumbnails and annotations.
#include <cmath>
#include <span>

#include "ext/pdf/kit/document.h"

namespace kiv {
namespace {

// Far beyond any page, and small enough that rows and sizes stay well inside 64 bits.
constexpr std::int64_t largest_image_side = 1 << 20;

// The left names are what callers pass; the right ones are written straight after "/Name/", so
// each must be a valid PDF name as it stands.
constexpr std::pair<std::string_view, std::string_view> note_icons[] = {
    {"comment", "Comment"},           {"insert", "Insert"}, {"note", "Note"}, {"paragraph", "Paragraph"},
    {"newparagraph", "NewParagraph"}, {"key", "Key"},       {"help", "Help"}};
constexpr std::pair<std::string_view, std::string_view> attachment_icons[] = {
    {"graph", "Graph"}, {"paperclip", "Paperclip"}, {"pushpin", "PushPin"}, {"tag", "Tag"}};
// Each value follows the page inside a destination array. A null, or a zoom of 0 in /XYZ, tells
// the viewer to keep its current setting.
constexpr std::pair<std::string_view, std::string_view> destinations[] = {{"retain", "/XYZ null null 0"},
                                                                          {"fitpage", "/Fit"},
                                                                          {"fitwidth", "/FitH null"},
                                                                          {"fitheight", "/FitV null"},
                                                                          {"fitbbox", "/FitB"}};

// An exact, case-sensitive search. The view returned refers to a literal of the table, so it
// outlives the call. There is no return after pdf_fatal, so an unknown key must not get past it.
std::string_view look_up(std::span<const std::pair<std::string_view, std::string_view>> table,
                         std::string_view key, std::string_view what) {
    for (const auto& [name, value] : table) {
        if (name == key) return value;
    }
    pdf_fatal("Unknown " + std::string(what) + " '" + std::string(key) + "'");
}

// The generation number is fixed at 0, so object 12 gives "12 0 R".
std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

// Writes a PDF hexadecimal string. The casts matter where char is signed: byte 0xE0 would be
// negative and index before the digits, but as unsigned it gives 14 and 0, hence "E0".
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (const char byte : bytes) {
        text += digits[static_cast<unsigned char>(byte) >> 4];
        text += digits[static_cast<unsigned char>(byte) & 15];
    }
    return text + ">";
}

}  // namespace

// A handle is an index into xobjects_. It is compared in 64 bits before any cast, so a huge value
// cannot wrap round to a valid index, and a closed image is rejected just like one that never
// existed.
PdfDocument::XObject& PdfDocument::xobject(std::int64_t image) {
    if (image < 0 || image >= static_cast<std::int64_t>(xobjects_.size()) ||
        !xobjects_[static_cast<size_t>(image)].live) {
        pdf_fatal("Illegal image handle " + std::to_string(image));
    }
    return xobjects_[static_cast<size_t>(image)];
}

// The setting silences only the warning; callers return -1 either way.
void PdfDocument::image_failed(std::string_view reason) {
    guarded([&] {
        if (image_warnings_) warn(std::string(reason));
    });
}

// Validates the image, builds its dictionary, writes the stream and registers the result, whose
// index is the handle. A wrong scope or mask handle is treated as a caller's error, while an image
// that cannot be written gives a warning, if those are on, and -1. All checks come before an
// object number is reserved, so a refused image leaves no object behind.
int PdfDocument::add_image(PdfImage image) {
    return guarded(
        [&] {
            if (scope_ == Scope::object || scope_ == Scope::closed || (content_ && content_->in_path)) {
                wrong_scope("open_image");
            }
            // Only -1 means no mask. Any other negative value goes on to xobject, which rejects
            // it, instead of being taken for an unmasked image.
            if (image.mask >= 0 || image.mask < -1) {
                const XObject& mask = xobject(image.mask);
                if (mask.is_template || !mask.is_mask)
                    pdf_fatal("Image " + std::to_string(image.mask) + " is not a mask");
            }
            const auto fail = [&](std::string reason) {
                if (image_warnings_) warn(std::move(reason));
                return -1;
            };
            // This has to precede the row calculation. With sides of at most 2^20, four components
            // and 8 bits, a row is at most 2^22 bytes and the whole image 2^42, far inside 64
            // bits.
            if (image.width <= 0 || image.height <= 0 || image.width > largest_image_side ||
                image.height > largest_image_side) {
                return fail("Image dimensions out of range");
            }
            if (image.components != 1 && image.components != 3 && image.components != 4) {
                return fail("Unsupported number of colour components");
            }
            if (image.bits != 1 && image.bits != 2 && image.bits != 4 && image.bits != 8) {
                return fail("Unsupported number of bits per component");
            }
            if (image.is_mask && (image.bits != 1 || image.components != 1))
                return fail("A mask must have one bit");
            // A palette holds up to 256 RGB triples, and its samples are single indexes, hence one
            // component.
            if (image.palette.size() % 3 != 0 || image.palette.size() > 256 * 3 ||
                (!image.palette.empty() && image.components != 1)) {
                return fail("Corrupt palette");
            }
            // Rows are padded to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, and
            // 100 RGB pixels of 8 bits take 300. Only unfiltered data can be measured against
            // this, since the length of coded data does not follow from the image's size.
            const std::int64_t row = (image.width * image.components * image.bits + 7) / 8;
            if (image.filter == PdfImage::Filter::none &&
                static_cast<std::int64_t>(image.data.size()) < row * image.height) {
                return fail("Image data too short");
            }

            std::string dictionary = "/Type/XObject/Subtype/Image/Width " + std::to_string(image.width) +
                                     "/Height " + std::to_string(image.height) + "/BitsPerComponent " +
                                     std::to_string(image.bits);
            // A stencil has no colour space in PDF, so this case comes first and a mask's palette,
            // if it has one, is not written.
            if (image.is_mask) {
                dictionary += "/ImageMask true";
            } else if (!image.palette.empty()) {
                // Indexed wants the highest index, not the number of colours: 768 palette bytes
                // give 768 / 3 - 1 = 255.
                dictionary += "/ColorSpace[/Indexed/DeviceRGB " +
                              std::to_string(image.palette.size() / 3 - 1) + hex(image.palette) + "]";
            } else {
                dictionary += image.components == 1   ? "/ColorSpace/DeviceGray"
                              : image.components == 3 ? "/ColorSpace/DeviceRGB"
                                                      : "/ColorSpace/DeviceCMYK";
            }
            if (image.inverted_cmyk) dictionary += "/Decode[1 0 1 0 1 0 1 0]";
            // The entry is a range from lowest to highest sample, so a single index is written
            // twice: 5 gives /Mask[5 5].
            if (image.colour_key)
                dictionary += "/Mask[" + std::to_string(*image.colour_key) + " " +
                              std::to_string(*image.colour_key) + "]";
            if (image.mask >= 0)
                dictionary += "/Mask " + reference(xobjects_[static_cast<size_t>(image.mask)].object);
            // The document's compression level applies only to unfiltered samples. In the other
            // cases the data is already coded and the dictionary names its filter, so the level
            // stays 0.
            int level = 0;
            switch (image.filter) {
                case PdfImage::Filter::none: level = compression_; break;
                case PdfImage::Filter::flate: dictionary += "/Filter/FlateDecode"; break;
                case PdfImage::Filter::dct: dictionary += "/Filter/DCTDecode"; break;
                case PdfImage::Filter::ccitt: {
                    // Without CCITT settings the defaults apply: K is 0 and both flags are false.
                    const PdfImage::Ccitt ccitt = image.ccitt.value_or(PdfImage::Ccitt());
                    dictionary += "/Filter/CCITTFaxDecode/DecodeParms<</K " + std::to_string(ccitt.k) +
                                  "/Columns " + std::to_string(image.width) + "/Rows " +
                                  std::to_string(image.height);
                    if (ccitt.black_is_1) dictionary += "/BlackIs1 true";
                    if (ccitt.encoded_byte_align) dictionary += "/EncodedByteAlign true";
                    dictionary += ">>";
                    break;
                }
            }
            // Surplus bytes are cut off so that the stream holds exactly the image: with rows of
            // 300 bytes and a height of 10, 3100 bytes shrink to 3000. Shorter data was refused
            // above.
            if (image.filter == PdfImage::Filter::none &&
                static_cast<std::int64_t>(image.data.size()) > row * image.height) {
                image.data.resize(static_cast<size_t>(row * image.height));
            }
            const int object = writer_.reserve();
            writer_.stream_object(object, dictionary, image.data, level);
            // Stencils and CMYK images are marked unfit as thumbnails here, because add_thumbnail
            // sees only this record and no longer the PdfImage.
            xobjects_.push_back({.object = object,
                                 .is_template = false,
                                 .width = static_cast<float>(image.width),
                                 .height = static_cast<float>(image.height),
                                 .resx = image.resx,
                                 .resy = image.resy,
                                 .thumbnail_kind = !image.is_mask && image.components != 4,
                                 .is_mask = image.is_mask});
            return static_cast<int>(xobjects_.size() - 1);
        },
        -1);
}

// Only marks the handle as dead. The entry stays in xobjects_, so other handles keep their
// indexes, and the object already written stays in the document for pages that use it. Closing the
// same handle twice fails in xobject.
void PdfDocument::close_image(std::int64_t image) {
    guarded([&] {
        if (scope_ == Scope::object || scope_ == Scope::closed) wrong_scope("close_image");
        XObject& closing = xobject(image);
        if (closing.open) wrong_scope("close_image of a template being defined");
        closing.live = false;
    });
}

// Draws an image or a template with its origin at (x, y). A negative scale is accepted and mirrors
// it; zero is refused because it would make the matrix singular.
void PdfDocument::place_image(std::int64_t image, float x, float y, float scale) {
    guarded([&] {
        PdfContent& page = content("place_image");
        const int index = static_cast<int>(image);
        const XObject& placed = xobject(image);
        if (placed.open) wrong_scope("place_image of a template inside itself");
        if (!std::isfinite(scale) || scale == 0) pdf_fatal("Illegal value for the scale of an image");
        // PDF does not allow q or cm's drawing of an XObject inside a text object, so an open one
        // is ended first.
        page.end_text();
        page.raw("q\n");
        // An image fills a unit square in PDF, so its matrix must include its size: 200 by 100 at
        // scale 0.5 gives "100 0 0 50 x y". A template is drawn in its own units and needs only
        // the scale.
        if (placed.is_template) {
            page.op({scale, 0, 0, scale, x, y}, "cm");
        } else {
            page.op({placed.width * scale, 0, 0, placed.height * scale, x, y}, "cm");
        }
        // The Q undoes the matrix, so later drawing is unaffected. The name /I plus the handle
        // must be found among the content's resources, which is why the index is recorded next.
        page.raw("/I" + std::to_string(index) + " Do\nQ\n");
        page.xobjects.insert(index);
    });
}

// Object number 0 stands for no thumbnail, and a page takes just one. The page keeps the object
// number, not the handle, so closing the image afterwards does not disturb it.
void PdfDocument::add_thumbnail(std::int64_t image) {
    guarded([&] {
        require({Scope::page}, "add_thumbnail");
        const XObject& thumbnail = xobject(image);
        if (thumbnail.is_template || !thumbnail.thumbnail_kind)
            pdf_fatal("A thumbnail must be a Gray, RGB or Indexed image");
        if (page_->thumbnail != 0) pdf_fatal("The page already has a thumbnail");
        page_->thumbnail = thumbnail.object;
    });
}

std::string PdfDocument::rect_entry(const PdfRect& rect) const {
    return "/Rect[" + pdf_number(rect.llx) + " " + pdf_number(rect.lly) + " " + pdf_number(rect.urx) + " " +
           pdf_number(rect.ury) + "]";
}

// The first two zeros are the corner radii. A dashed border of width 1 with lengths 3 and 2 reads
// /Border[0 0 1[3 2]]; when both lengths are 0 the dash array is left out, as PDF does not allow
// one of zeros alone. The values are those in force when the link is added, so later changes leave
// existing links alone.
std::string PdfDocument::border_entry() const {
    std::string text = "/Border[0 0 " + pdf_number(border_.width);
    if (border_.dashed && (border_.black > 0 || border_.white > 0)) {
        text += "[" + pdf_number(border_.black) + " " + pdf_number(border_.white) + "]";
    }
    return text + "]/C[" + pdf_number(border_.red) + " " + pdf_number(border_.green) + " " +
           pdf_number(border_.blue) + "]";
}

// The body comes without its outer brackets, which are added here. page_ is used unchecked, so
// callers must first require page scope, as those here do.
void PdfDocument::add_annotation(const std::string& body) {
    const int object = writer_.reserve();
    writer_.begin_object(object);
    writer_.append("<<" + body + ">>\n");
    writer_.end_object();
    page_->annotations.push_back(object);
}

void PdfDocument::add_weblink(const PdfRect& rect, std::string_view url) {
    guarded([&] {
        require({Scope::page}, "add_weblink");
        // The first /URI is the action's type; the second is the key whose string is appended
        // next.
        std::string action = "/A<</S/URI/URI";
        append_pdf_string(action, url);
        add_annotation("/Type/Annot/Subtype/Link" + rect_entry(rect) + border_entry() + action + ">>");
    });
}

// Links to a page of another file. Callers count pages from 1, but a remote destination holds a
// page index from 0, so page 1 is written as 0.
void PdfDocument::add_pdflink(const PdfRect& rect, std::string_view file, std::int64_t page,
                              std::string_view dest) {
    guarded([&] {
        require({Scope::page}, "add_pdflink");
        if (page < 1 || page > 2147483647) pdf_fatal("Illegal page number " + std::to_string(page));
        std::string action = "/A<</S/GoToR/F";
        append_pdf_string(action, file);
        action += "/D[" + std::to_string(page - 1) + " " +
                  std::string(look_up(destinations, dest, "destination")) + "]>>";
        add_annotation("/Type/Annot/Subtype/Link" + rect_entry(rect) + border_entry() + action);
    });
}

// Unlike a link to another file, a local destination names the page's object, not its number.
void PdfDocument::add_locallink(const PdfRect& rect, std::int64_t page, std::string_view dest) {
    guarded([&] {
        require({Scope::page}, "add_locallink");
        if (page < 1 || page > 2147483647) pdf_fatal("Illegal page number " + std::to_string(page));
        const std::string_view view = look_up(destinations, dest, "destination");
        // The page being built is not yet in pages_: with two pages there, page 3 is the current
        // one and its object is taken from page_. Other numbers, earlier or later, are left to
        // page_object.
        const std::string target = page == static_cast<std::int64_t>(pages_.size()) + 1
                                       ? reference(page_->object)
                                       : reference(page_object(page));
        add_annotation("/Type/Annot/Subtype/Link" + rect_entry(rect) + border_entry() + "/Dest[" + target +
                       " " + std::string(view) + "]");
    });
}

// The final ">>" closes the action dictionary; add_annotation closes the annotation around it.
void PdfDocument::add_launchlink(const PdfRect& rect, std::string_view file) {
    guarded([&] {
        require({Scope::page}, "add_launchlink");
        std::string action = "/A<</S/Launch/F";
        append_pdf_string(action, file);
        add_annotation("/Type/Annot/Subtype/Link" + rect_entry(rect) + border_entry() + action + ">>");
    });
}

void PdfDocument::add_note(const PdfRect& rect, std::string_view contents, std::string_view title,
                           std::string_view icon, bool open) {
    guarded([&] {
        require({Scope::page}, "add_note");
        std::string body = "/Type/Annot/Subtype/Text" + rect_entry(rect) + "/Contents";
        append_pdf_string(body, contents);
        body += "/T";
        append_pdf_string(body, title);
        body += "/Name/" + std::string(look_up(note_icons, icon, "icon"));
        // A note is closed by default in PDF, so the entry is written only when it is open.
        if (open) body += "/Open true";
        add_annotation(body);
    });
}

// Embeds the contents as a stream and adds an annotation that refers to it. The icon is looked up
// first, so an unknown one is an error even when the contents are absent; absent contents only
// give a warning and write nothing.
void PdfDocument::attach_file(const PdfRect& rect, std::string_view filename,
                              std::optional<std::string_view> contents, std::string_view description,
                              std::string_view author, std::string_view mimetype, std::string_view icon) {
    guarded([&] {
        require({Scope::page}, "attach_file");
        const std::string_view name = look_up(attachment_icons, icon, "icon");
        if (!contents) return warn("Cannot read the file '" + std::string(filename) + "' to attach");
        std::string dictionary = "/Type/EmbeddedFile";
        if (!mimetype.empty()) {
            dictionary += "/Subtype";
            append_pdf_name(dictionary, mimetype);
        }
        // The stream is written before the annotation is begun, since add_annotation opens an
        // object of its own and the body needs this number.
        const int embedded = writer_.reserve();
        writer_.stream_object(embedded, dictionary, *contents, compression_);
        std::string body = "/Type/Annot/Subtype/FileAttachment" + rect_entry(rect) + "/FS<</Type/Filespec/F";
        append_pdf_string(body, filename);
        // The four brackets close /EF and then the file specification, so /Contents belongs to the
        // annotation again.
        body += "/EF<</F " + reference(embedded) + ">>>>/Contents";
        append_pdf_string(body, description);
        body += "/T";
        append_pdf_string(body, author);
        add_annotation(body + "/Name/" + std::string(name));
    });
}

// Both arguments are checked before either is stored, so a refused call leaves the border as it
// was. Writing !(width >= 0) also catches NaN, which width < 0 would let through.
void PdfDocument::set_border_style(std::string_view style, float width) {
    guarded([&] {
        if (style != "solid" && style != "dashed")
            pdf_fatal("Unknown border style '" + std::string(style) + "'");
        if (!(width >= 0) || !std::isfinite(width)) pdf_fatal("Illegal value for the border width");
        border_.dashed = style == "dashed";
        border_.width = width;
    });
}

void PdfDocument::set_border_color(float red, float green, float blue) {
    guarded([&] {
        for (const float part : {red, green, blue}) {
            // NaN fails both comparisons and so is refused too. No component is stored until all
            // three have passed.
            if (!(part >= 0 && part <= 1)) pdf_fatal("Illegal value for a border colour");
        }
        border_.red = red, border_.green = green, border_.blue = blue;
    });
}

// The lengths are kept whatever the style, but border_entry uses them only while it is dashed.
// Both may be 0, which leaves out the dash array.
void PdfDocument::set_border_dash(float black, float white) {
    guarded([&] {
        if (!(black >= 0) || !(white >= 0) || !std::isfinite(black) || !std::isfinite(white)) {
            pdf_fatal("Illegal value for the border dash");
        }
        border_.black = black, border_.white = white;
    });
}

}  // namespace kiv
