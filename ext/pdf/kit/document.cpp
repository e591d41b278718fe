// The kit's documents: their scopes, output, pages, information and the structure written at close.
#include "ext/pdf/kit/document.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace kiv {
namespace {

constexpr std::string_view proc_set = "/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]";

// An indirect reference; the generation is fixed at 0.
std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

// D:YYYYMMDDHHmmSS+HH'mm' in local time.
std::string creation_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local);
    // tm_gmtoff counts seconds east of UTC. For -12600 the offset is -210 minutes, and the sign is
    // written apart from the absolute parts, which gives -03'30'.
    const long offset = local.tm_gmtoff / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld'%02ld'", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return std::string(text) + zone;
}

// The transition names of the parameter, and their PDF styles.
constexpr std::pair<std::string_view, std::string_view> transitions[] = {
    {"split", "Split"},       {"blinds", "Blinds"},   {"box", "Box"},   {"wipe", "Wipe"},
    {"dissolve", "Dissolve"}, {"glitter", "Glitter"}, {"replace", "R"}, {"none", ""},
};

}  // namespace

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

// The message waits as a fatal report until take_reports fetches it. From then on guarded refuses
// each operation with its own message, so this one is given once.
void PdfDocument::die(std::string message) {
    scope_ = Scope::dead;
    content_.reset();
    writer_.drop();
    reports_.push_back({true, std::move(message)});
}

std::string_view PdfDocument::scope_name() const {
    // An open path is not a Scope value but a state of the content, so it is looked at first: a
    // page with an open path is named "path" in the error, not "page".
    if (content_ && content_->in_path) return "path";
    switch (scope_) {
        case Scope::object: return "object";
        case Scope::document: return "document";
        case Scope::page: return "page";
        case Scope::template_: return "template";
        case Scope::pattern: return "pattern";
        case Scope::closed: return "closed";
        case Scope::dead: break;
    }
    return "dead";
}

void PdfDocument::wrong_scope(std::string_view operation) const {
    pdf_fatal(std::string(operation) + " is not allowed in " + std::string(scope_name()) + " scope");
}

// An open path defeats the check even when scope_ is in the list, so an operation that passes here
// never runs between the construction of a path and its painting.
void PdfDocument::require(std::initializer_list<Scope> allowed, std::string_view operation) const {
    for (const Scope scope : allowed) {
        if (scope == scope_ && !(content_ && content_->in_path)) return;
    }
    wrong_scope(operation);
}

// Unlike content(), this accepts an open path. The reference points into content_ and ends with
// it, when finish_content or die resets it.
PdfContent& PdfDocument::path_content(std::string_view operation) {
    if (!content_) wrong_scope(operation);
    return *content_;
}

PdfContent& PdfDocument::content(std::string_view operation) {
    if (!content_ || content_->in_path) wrong_scope(operation);
    return *content_;
}

int PdfDocument::open_output(std::unique_ptr<PdfSink> sink) {
    return guarded(
        [&] {
            require({Scope::object}, "open");
            // Leaves the scope at object and is no fatal error, so the caller may try again with
            // another sink.
            if (sink && !sink->writable()) return -1;
            writer_.open(std::move(sink));
            // These three numbers are reserved before anything is written, because each page names
            // pages_object_ as its parent while the page tree itself is written only at close.
            catalog_object_ = writer_.reserve();
            pages_object_ = writer_.reserve();
            info_object_ = writer_.reserve();
            info_.emplace_back("CreationDate", creation_date());
            scope_ = Scope::document;
            return 0;
        },
        -1);
}

std::optional<std::string_view> PdfDocument::buffer() {
    return guarded(
        [&]() -> std::optional<std::string_view> {
            // The buffer can still be fetched after close, since only the object scope is refused.
            // A document that writes to a sink dies from the request.
            if (scope_ == Scope::object || !writer_.in_memory())
                pdf_fatal("Don't fetch the buffer of a document that is not kept in memory");
            return writer_.memory();
        },
        std::optional<std::string_view>());
}

void PdfDocument::set_info(std::string_view key, std::string_view value) {
    guarded([&] {
        if (scope_ == Scope::closed) wrong_scope("set_info");
        // A key is written as a PDF name, and a PDF name cannot hold a null character.
        if (key.empty() || key.find('\0') != std::string_view::npos)
            pdf_fatal("Illegal value for an information key");
        // A known key gets its new value in place, so setting Title twice leaves one entry with
        // the later text.
        for (auto& [known, text] : info_) {
            if (known == key) return void(text = value);
        }
        info_.emplace_back(key, value);
    });
}

// Pages count from 1, and the caller must pass at least 1 and no more than an int holds. pages_
// has only finished pages: with two finished and the third open, page 2 is pages_[1], while page 3
// is found among the reservations, where begin_page put it.
int PdfDocument::page_object(std::int64_t page) {
    if (page <= static_cast<std::int64_t>(pages_.size())) return pages_[static_cast<size_t>(page - 1)].object;
    for (const auto& [number, object] : reserved_pages_) {
        if (number == page) return object;
    }
    // The first mention of a page fixes its object number, so a link ahead and the page that is
    // made later share one object.
    const int object = writer_.reserve();
    reserved_pages_.emplace_back(static_cast<int>(page), object);
    return object;
}

void PdfDocument::begin_content(Scope scope, float width, float height) {
    // NaN would pass both comparisons with 0, so finiteness is tested as well.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        pdf_fatal("Illegal value: width and height must be greater than 0");
    }
    content_.emplace();
    content_scope_ = scope;
    content_width_ = width;
    content_height_ = height;
    scope_ = scope;
}

// Lists only what the content used, naming each resource by its prefix and handle. Fonts 0 and 2
// with objects 5 and 9 give /Font<</F0 5 0 R/F2 9 0 R>>. The operators must use the same names. A
// reference may point ahead: font objects are written only at close.
std::string PdfDocument::resources(const PdfContent& content) const {
    std::string text = "/Resources<<" + std::string(proc_set);
    const auto list = [&](std::string_view kind, std::string_view prefix, const std::set<int>& used,
                          auto object) {
        if (used.empty()) return;
        text += "/" + std::string(kind) + "<<";
        for (const int handle : used)
            text += "/" + std::string(prefix) + std::to_string(handle) + " " + reference(object(handle));
        text += ">>";
    };
    list("Font", "F", content.fonts, [&](int handle) { return fonts_[static_cast<size_t>(handle)].object; });
    list("XObject", "I", content.xobjects,
         [&](int handle) { return xobjects_[static_cast<size_t>(handle)].object; });
    list("Pattern", "P", content.patterns,
         [&](int handle) { return patterns_[static_cast<size_t>(handle)].object; });
    if (!content.spots.empty() || !content.pattern_spaces.empty()) {
        text += "/ColorSpace<<";
        for (const int handle : content.spots) {
            text +=
                "/CS" + std::to_string(handle) + " " + reference(spots_[static_cast<size_t>(handle)].object);
        }
        // The colour space of an uncoloured pattern is an array of /Pattern and the space in which
        // its colour is given, so PCSg becomes /PCSg[/Pattern /DeviceGray]. Any name but the three
        // device ones must be four characters followed by a spot handle, which substr(4) reads
        // back.
        for (const std::string& name : content.pattern_spaces) {
            text += "/" + name + "[/Pattern ";
            if (name == "PCSg")
                text += "/DeviceGray";
            else if (name == "PCSr")
                text += "/DeviceRGB";
            else if (name == "PCSk")
                text += "/DeviceCMYK";
            else
                text += reference(spots_[std::stoul(name.substr(4))].object);
            text += "]";
        }
        text += ">>";
    }
    return text + ">>";
}

PdfDocument::FinishedContent PdfDocument::finish_content() {
    PdfContent& content = *content_;
    // Both checks come before anything is taken from the content, since a page with an unfinished
    // path or an unmatched save would be an invalid stream.
    if (content.in_path) pdf_fatal("A path must be painted or ended before its content ends");
    if (content.depth() != 0) pdf_fatal("Every save must be matched by a restore before the content ends");
    // ET has to be in the operators before they are moved out below.
    content.end_text();
    FinishedContent finished{resources(content), std::move(content.ops())};
    // Ends the life of the `content` reference; the result owns its two strings. Content scopes do
    // not nest, so the scope to return to is always document.
    content_.reset();
    scope_ = Scope::document;
    return finished;
}

void PdfDocument::begin_page(float width, float height) {
    guarded([&] {
        require({Scope::document}, "begin_page");
        // The number is that of the next page. If a link has already reserved an object for it,
        // that object is used; if not, one is reserved now, so that links and bookmarks can name
        // the page while it is being built.
        const int object = page_object(static_cast<std::int64_t>(pages_.size()) + 1);
        begin_content(Scope::page, width, height);
        page_ = Page{.object = object, .width = width, .height = height};
    });
}

void PdfDocument::end_page() {
    guarded([&] {
        // The scope is compared directly and not through require, so that an open path gets as far
        // as finish_content and its more exact message.
        if (scope_ != Scope::page) wrong_scope("end_page");
        const FinishedContent finished = finish_content();
        Page page = std::move(*page_);
        page_.reset();
        const int contents = writer_.reserve();
        writer_.stream_object(contents, "", finished.operators, compression_);
        std::string text = "<</Type/Page/Parent " + reference(pages_object_) + "/MediaBox[0 0 " +
                           pdf_number(page.width) + " " + pdf_number(page.height) + "]" + finished.resources +
                           "/Contents " + reference(contents);
        if (!page.annotations.empty()) {
            text += "/Annots[";
            for (const int annotation : page.annotations) text += reference(annotation) + " ";
            // Replaces the space after the last reference: annotations 12 and 15 give /Annots[12 0
            // R 15 0 R].
            text.back() = ']';
        }
        if (page.thumbnail != 0) text += "/Thumb " + reference(page.thumbnail);
        if (duration_ > 0) text += "/Dur " + pdf_number(duration_);
        // The empty style of "none" writes no /Trans at all, while "replace" gives /Trans<</S/R>>.
        // Transition and duration are read here, so the values in force when the page ends are the
        // ones that count.
        for (const auto& [name, style] : transitions) {
            if (name == transition_ && !style.empty()) text += "/Trans<</S/" + std::string(style) + ">>";
        }
        writer_.begin_object(page.object);
        writer_.append(text + ">>\n");
        writer_.end_object();
        pages_.push_back(std::move(page));
        // From here on page_object finds the page in pages_. Its reservation must go, or close
        // would take it for a link to a page that was never made.
        std::erase_if(reserved_pages_,
                      [&](const auto& entry) { return entry.second == pages_.back().object; });
    });
}

void PdfDocument::close() {
    guarded([&] {
        require({Scope::document}, "close");
        // Each finished page has removed its own reservation, so what is left are pages that were
        // linked to but not made. The message names the one mentioned first, not the lowest: after
        // links to 9 and then 7 it says 9.
        if (!reserved_pages_.empty()) {
            pdf_fatal("A link points to page " + std::to_string(reserved_pages_.front().first) +
                      ", which the document does not have");
        }
        // The remaining objects must be in the file before finish_file ends it. The scope becomes
        // closed last, so a failure in any of these steps leaves the document dead instead.
        write_pending_objects();
        writer_.finish_file(catalog_object_, info_object_);
        writer_.finish_sink();
        scope_ = Scope::closed;
    });
}

void PdfDocument::write_pending_objects() {
    // Indexed by the value of PdfEncoding, so the order must follow its enumerators. For builtin
    // no /Encoding is written, and the font keeps its own.
    static constexpr std::string_view encoding_names[] = {"", "/WinAnsiEncoding", "/MacRomanEncoding"};
    for (const Font& font : fonts_) {
        writer_.begin_object(font.object);
        writer_.append("<</Type/Font/Subtype/Type1/BaseFont/" + std::string(font.metrics->name));
        if (font.encoding != PdfEncoding::builtin) {
            writer_.append("/Encoding" + std::string(encoding_names[static_cast<size_t>(font.encoding)]));
        }
        writer_.append(">>\n");
        writer_.end_object();
    }

    // The page tree is flat: all pages hang from one node, in the order in which they were
    // finished.
    std::string kids;
    for (const Page& page : pages_) kids += reference(page.object) + " ";
    writer_.begin_object(pages_object_);
    writer_.append("<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages_.size()) + ">>\n");
    writer_.end_object();

    std::string catalog = "<</Type/Catalog/Pages " + reference(pages_object_);
    if (!bookmarks_.empty()) {
        // The root's number is needed before its object is written, because top-level items name
        // it as their parent. UseOutlines makes a viewer show the bookmarks when it opens the
        // file.
        const int root = writer_.reserve();
        write_outlines(root);
        catalog += "/Outlines " + reference(root) + "/PageMode/UseOutlines";
    }
    writer_.begin_object(catalog_object_);
    writer_.append(catalog + ">>\n");
    writer_.end_object();

    std::string info = "<<";
    bool has_producer = false;
    for (const auto& [key, value] : info_) {
        append_pdf_name(info, key);
        append_pdf_string(info, value);
        has_producer = has_producer || key == "Producer";
    }
    // A Producer set through set_info wins; without one, the "binding" parameter is used if it is
    // not empty, else the default name.
    if (!has_producer) {
        info += "/Producer";
        append_pdf_string(info, binding_.empty() ? "Kiv" : binding_);
    }
    writer_.begin_object(info_object_);
    writer_.append(info + ">>\n");
    writer_.end_object();
}

// Bookmark n (from 1) is bookmarks_[n - 1]; its children are listed in order. /Count is the number of
// descendants shown when the item is open, negative when it is closed.
void PdfDocument::write_outlines(int root) {
    // All numbers are reserved before the first item is written, because an item refers ahead to
    // its next sibling and its children.
    std::vector<int> objects(bookmarks_.size());
    for (int& object : objects) object = writer_.reserve();
    std::vector<int> top;
    for (size_t index = 0; index < bookmarks_.size(); ++index) {
        if (bookmarks_[index].parent == 0) top.push_back(static_cast<int>(index) + 1);
    }
    // Indexed by bookmark number, hence one longer than bookmarks_; entry 0 stays unused.
    std::vector<std::int64_t> visible(bookmarks_.size() + 1, 0);
    // add_bookmark accepts only a parent that exists, so a child has the higher number, and going
    // backwards completes its count before the parent needs it. Take 1 open, its child 2 closed,
    // and 3 under 2: visible[3] is 0, visible[2] is 1, and visible[1] is 1, since the closed 2
    // hides 3. With 2 open, visible[1] would be 2.
    for (size_t index = bookmarks_.size(); index-- > 0;) {  // children come after their parents
        for (const int child : bookmarks_[index].children) {
            visible[index + 1] +=
                1 +
                (bookmarks_[static_cast<size_t>(child - 1)].open ? visible[static_cast<size_t>(child)] : 0);
        }
    }
    const auto object_of = [&](int number) {
        return number == 0 ? root : objects[static_cast<size_t>(number - 1)];
    };
    const auto links = [&](const std::vector<int>& children, std::string& text) {
        if (children.empty()) return;
        text += "/First " + reference(object_of(children.front())) + "/Last " +
                reference(object_of(children.back()));
    };
    // The root counts all lines shown at first, its own children included: in the example with 2
    // closed, 1 + visible[1] = 2.
    std::int64_t shown = 0;
    for (const int number : top)
        shown +=
            1 + (bookmarks_[static_cast<size_t>(number - 1)].open ? visible[static_cast<size_t>(number)] : 0);
    std::string text = "<</Type/Outlines";
    links(top, text);
    writer_.begin_object(root);
    writer_.append(text + "/Count " + std::to_string(shown) + ">>\n");
    writer_.end_object();

    for (size_t index = 0; index < bookmarks_.size(); ++index) {
        const Bookmark& mark = bookmarks_[index];
        const int number = static_cast<int>(index) + 1;
        const std::vector<int>& siblings =
            mark.parent == 0 ? top : bookmarks_[static_cast<size_t>(mark.parent - 1)].children;
        // The number is always found, because add_bookmark enters each child in its parent's list
        // and `top` holds the rest; `at + 1` below relies on that.
        const auto at = std::find(siblings.begin(), siblings.end(), number);
        std::string item = "<</Title ";
        append_pdf_string(item, mark.title);
        item += "/Parent " + reference(object_of(mark.parent));
        if (at != siblings.begin()) item += "/Prev " + reference(object_of(*(at - 1)));
        if (at + 1 != siblings.end()) item += "/Next " + reference(object_of(*(at + 1)));
        links(mark.children, item);
        // Each child adds at least 1, so the count is 0 only for an item without children, and
        // such an item has no /Count.
        if (visible[static_cast<size_t>(number)] != 0) {
            item += "/Count " + std::to_string(mark.open ? visible[static_cast<size_t>(number)]
                                                         : -visible[static_cast<size_t>(number)]);
        }
        // The destination is the top left corner of the page, since PDF measures y from the
        // bottom; the final 0 keeps the viewer's zoom.
        item += "/Dest[" + reference(mark.page_object) + "/XYZ 0 " + pdf_number(mark.page_height) + " 0]>>\n";
        writer_.begin_object(objects[index]);
        writer_.append(item);
        writer_.end_object();
    }
}

int PdfDocument::add_bookmark(std::string_view text, std::int64_t parent, bool open) {
    return guarded(
        [&] {
            // A bookmark leads to the page that is open, so it needs one. That page's object
            // number is known since begin_page, though the page is written later.
            require({Scope::page}, "add_bookmark");
            if (parent < 0 || parent > static_cast<std::int64_t>(bookmarks_.size())) {
                pdf_fatal("Illegal value " + std::to_string(parent) + " for the parent bookmark");
            }
            bookmarks_.push_back(
                {std::string(text), static_cast<int>(parent), open, page_->object, page_->height, {}});
            // Taken after the insertion, so numbers start at 1 and 0 stays free for both "top
            // level" and failure.
            const int number = static_cast<int>(bookmarks_.size());
            if (parent != 0) bookmarks_[static_cast<size_t>(parent - 1)].children.push_back(number);
            return number;
        },
        0);
}

// Parameters: their names, the scopes in which they can be set, and what reading them gives.
void PdfDocument::set_parameter(std::string_view key, std::string_view value) {
    guarded([&] {
        // Only closed is refused here, and dead by guarded: parameters can be set before the
        // output is opened, and even inside a path.
        if (scope_ == Scope::closed) wrong_scope("set_parameter");
        if (key == "imagewarning") {
            if (value != "true" && value != "false")
                pdf_fatal("Illegal value '" + std::string(value) + "' for imagewarning");
            image_warnings_ = value == "true";
        } else if (key == "binding") {
            binding_ = value;
        } else if (key == "transition") {
            for (const auto& [name, style] : transitions) {
                // Leaves the whole operation, not just the loop; reaching the line after the loop
                // means that no name matched.
                if (name == value) return void(transition_ = name);
            }
            pdf_fatal("Illegal value '" + std::string(value) + "' for transition");
        } else {
            warn("Unknown parameter '" + std::string(key) + "'");
        }
    });
}

std::optional<std::string> PdfDocument::get_parameter(std::string_view key, float /*modifier*/) {
    return guarded(
        [&]() -> std::optional<std::string> {
            if (key == "fontname") {
                // No font being set is an ordinary answer and gives none without a warning. An
                // unknown key gives none too, but warns.
                if (!content_ || state().text.font < 0) return std::nullopt;
                return std::string(fonts_[static_cast<size_t>(state().text.font)].metrics->name);
            }
            if (key == "imagewarning") return image_warnings_ ? "true" : "false";
            if (key == "binding") return binding_;
            if (key == "transition") return transition_;
            warn("Unknown parameter '" + std::string(key) + "'");
            return std::nullopt;
        },
        std::optional<std::string>());
}

int PdfDocument::open_pdi(std::string_view /*what*/) {
    return guarded(
        [&] {
            // A warning and not a fatal error, so the document stays usable after the refusal.
            warn("Manipulating existing PDFs requires the additional PDI library");
            return -1;
        },
        -1);
}

}  // namespace kiv
