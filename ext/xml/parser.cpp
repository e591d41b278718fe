// Expat's callbacks. One is registered only once the script asks for its event, because expat hands the text
// of all other events to the default handler.
#include "ext/xml/parser.h"

#include <algorithm>
#include <charconv>

#include "engine/core/ascii.h"
#include "engine/core/errors.h"
#include "engine/core/stack_guard.h"
#include "engine/module/callback.h"
#include "engine/module/classes.h"
#include "ext/standard/strings/letter_case.h"

namespace kiv {
namespace {

// Expat takes about 360 bytes of stack for each level of entities; this leaves room to spare.
constexpr size_t stack_for_each_level = 1024;

// Expat reads a few megabytes in a small part of a second.
constexpr size_t parse_piece = size_t{1} << 22;

// Expat follows entity references at about 50 MB of replacement text a second, and ends a document only once
// that text outgrows the bytes read by a factor. Its own factor of 100 lets an 8 MB document of references to
// an entity of nothing but references run for 15 seconds in one call, which no piece can cut. Real documents
// stay well below this one, which keeps such a call near a second.
constexpr float most_amplification = 8.0F;

// Each level of entities is a reference in the text of the level above, and so a "&" that the declarations
// spell: at once, or as the character reference "&#38;" that becomes one when the declaration is read.
// References to the predefined entities and other character references never lead deeper. A reference that
// the end of the piece cuts short counts, as the next piece may complete it.
size_t nestable_references(std::string_view text) {
    constexpr std::array<std::string_view, 5> predefined{"amp;", "lt;", "gt;", "quot;", "apos;"};
    size_t count = 0;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        const std::string_view rest = text.substr(at + 1);
        if (std::ranges::any_of(predefined, [&](std::string_view name) { return rest.starts_with(name); })) {
            continue;
        }
        if (!rest.starts_with('#')) {
            ++count;
            continue;
        }
        const bool is_hexadecimal = rest.starts_with("#x");
        const char* digits = rest.data() + (is_hexadecimal ? 2 : 1);
        unsigned code = 0;
        const auto [end, error] =
            std::from_chars(digits, rest.data() + rest.size(), code, is_hexadecimal ? 16 : 10);
        const bool is_complete = error == std::errc() && end != rest.data() + rest.size() && *end == ';';
        if (!is_complete || code == '&') ++count;
    }
    return count;
}

// A piece ends after a newline that a byte other than white space follows. Expat reports a newline in text on
// its own and the next token afresh, keeps back a token that the piece cuts short, and so reports the same
// events as for the whole. In UTF-16 a newline's byte may be half of another character.
std::string_view first_piece(std::string_view data, bool may_cut) {
    if (!may_cut || data.size() <= parse_piece) return data;
    for (size_t at = data.find('\n', parse_piece); at != std::string_view::npos && at + 1 < data.size();
         at = data.find('\n', at + 1)) {
        if (!ascii::is_space(data[at + 1])) return data.substr(0, at + 1);
    }
    return data;
}

// Expat takes a byte order mark, or a NUL in the first two bytes, for UTF-16.
bool may_be_utf16(std::string_view first_bytes) {
    return first_bytes.size() < 2 || first_bytes.substr(0, 2).find_first_of(
                                         std::string_view("\0\xfe\xff", 3)) != std::string_view::npos;
}

void report_uncallable(const Value& handler) {
    if (handler.is_string()) {
        return vorn_report_error(Level::warning, "Unable to call handler %s()", handler.as_string().c_str());
    }
    const ValueRef* object = handler.table().find(0);
    const ValueRef* method = handler.table().find(1);
    if (object != nullptr && method != nullptr && (*object)->is_object() && (*method)->is_string()) {
        return vorn_report_error(Level::warning, "Unable to call handler %s::%s()",
                                 (*object)->object_class().name.c_str(), (*method)->as_string().c_str());
    }
    vorn_report_error(Level::warning, "Unable to call handler");
}

}  // namespace

XmlParser::XmlParser(const XmlEncoding& source, std::optional<char> namespace_separator)
    : target_encoding(&source),
      expat_(namespace_separator ? XML_ParserCreateNS(source.name, *namespace_separator)
                                 : XML_ParserCreate(source.name)) {
    if (!expat_) throw std::bad_alloc();
    XML_SetUserData(expat(), this);
#ifdef KIV_EXPAT_DEFERS_REPARSING
    // Deferral holds events back until more data comes, and many scripts never say that theirs has ended.
    XML_SetReparseDeferralEnabled(expat(), XML_FALSE);
#endif
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(expat(), most_amplification);
    XML_SetEndDoctypeDeclHandler(expat(), callback<&XmlParser::kiv_xml_end_doctype_handler>);
    XML_SetStartElementHandler(expat(), callback<&XmlParser::kiv_xml_start_element_handler>);
}

void XmlParser::set_handler(XmlEvent event, ValueRef handler) {
    handlers_[static_cast<size_t>(event)] = std::move(handler);
    listen_for(event);
}

bool XmlParser::parse(const Resource<XmlParser>& parser, std::string_view data, bool is_final) {
    if (parser->is_parsing_) return false;
    const ScopedChange parsing(parser->is_parsing_, true);
    // Expat follows references to internal entities by recursion, one level for each entity in the chain, and
    // each level is declared in the document. So what has been read up to the end of the declarations bounds
    // the depth.
    if (!parser->declarations_over_) parser->nestable_ += nestable_references(data);
    if (!parser->may_cut_pieces_) parser->may_cut_pieces_ = !may_be_utf16(data);
    // A long document goes to expat in pieces, so that the server's time-out can end the script in between.
    bool parsed = true;
    do {
        const std::string_view piece = first_piece(data, *parser->may_cut_pieces_);
        data.remove_prefix(piece.size());
        const bool is_last = is_final && data.empty();
        parsed = parser->relay_.call(parser, [&] {
            XML_Status status = XML_STATUS_ERROR;
            vorn_with_stack_room(parser->nestable_ * stack_for_each_level, [&] {
                status =
                    XML_Parse(parser->expat(), piece.data(), static_cast<int>(piece.size()), is_last ? 1 : 0);
            });
            return status == XML_STATUS_OK;
        });
        if (!data.empty()) vorn_poll_interrupt();
    } while (parsed && !data.empty());
    return parsed;
}

bool XmlParser::parse_into(const Resource<XmlParser>& parser, XmlOutline& outline,
                           std::string_view document) {
    if (parser->is_parsing_) return false;
    for (const XmlEvent event :
         {XmlEvent::unhandled, XmlEvent::start_element, XmlEvent::end_element, XmlEvent::character_data}) {
        parser->listen_for(event);
    }
    const ScopedChange outlining(parser->outline_, &outline);
    return parse(parser, document, true);
}

// A bailout must not unwind through expat: it stops the parser, and the relay takes it up again once expat
// has returned.
template <auto member, class... Arguments>
void XmlParser::callback(void* self, Arguments... arguments) {
    XmlParser& parser = *static_cast<XmlParser*>(self);
    const bool goes_on = parser.relay_.run([&] {
        vorn_poll_interrupt();
        (parser.*member)(arguments...);
    });
    if (!goes_on) XML_StopParser(parser.expat(), XML_FALSE);
}

void XmlParser::listen_for(XmlEvent event) {
    using enum XmlEvent;
    heard_[static_cast<size_t>(event)] = true;
    using Text = const char*;
    switch (event) {
        case start_element:
            return XML_SetStartElementHandler(expat(), callback<&XmlParser::kiv_xml_start_element_handler>);
        case end_element:
            return XML_SetEndElementHandler(expat(), callback<&XmlParser::kiv_xml_end_element_handler>);
        case character_data:
            return XML_SetCharacterDataHandler(expat(), callback<&XmlParser::kiv_xml_character_data_handler>);
        case processing_instruction:
            return XML_SetProcessingInstructionHandler(
                expat(), callback<&XmlParser::pass_texts<processing_instruction, Text, Text>>);
        case unhandled:  // from now on, references to internal entities are not expanded
            return XML_SetDefaultHandler(expat(), callback<&XmlParser::kiv_xml_default_handler>);
        case unparsed_entity_declaration:
            return XML_SetUnparsedEntityDeclHandler(
                expat(),
                callback<&XmlParser::pass_texts<unparsed_entity_declaration, Text, Text, Text, Text, Text>>);
        case notation_declaration:
            return XML_SetNotationDeclHandler(
                expat(), callback<&XmlParser::pass_texts<notation_declaration, Text, Text, Text, Text>>);
        case external_entity_reference:
            return XML_SetExternalEntityRefHandler(expat(), [](XML_Parser parser, auto... texts) {
                int verdict = XML_STATUS_ERROR;
                callback<&XmlParser::kiv_xml_external_entity_ref_handler>(XML_GetUserData(parser), &verdict,
                                                                          texts...);
                return verdict;
            });
        case start_namespace_declaration:
            return XML_SetStartNamespaceDeclHandler(
                expat(), callback<&XmlParser::pass_texts<start_namespace_declaration, Text, Text>>);
        case end_namespace_declaration:
            return XML_SetEndNamespaceDeclHandler(
                expat(), callback<&XmlParser::pass_texts<end_namespace_declaration, Text>>);
    }
}

// Both handlers are there from the start to learn where the declarations end. Expat then passes the markup to
// the default handler only when asked, as it would without them.
void XmlParser::kiv_xml_end_doctype_handler() {
    declarations_over_ = true;
    XML_SetEndDoctypeDeclHandler(expat(), nullptr);
    XML_DefaultCurrent(expat());
}

void XmlParser::kiv_xml_start_element_handler(const char* name, const char** attributes) {
    declarations_over_ = true;
    if (!heard_[static_cast<size_t>(XmlEvent::start_element)]) {
        XML_SetStartElementHandler(expat(), nullptr);
        return XML_DefaultCurrent(expat());
    }
    const String tag = decoded_name(name);
    if (has_handler(XmlEvent::start_element)) {
        kiv_xml_call_handler(XmlEvent::start_element, tag, decoded_attributes(attributes));
    }
    if (outline_ != nullptr) outline_->open_element(tag, decoded_attributes(attributes));
}

void XmlParser::kiv_xml_end_element_handler(const char* name) {
    const String tag = decoded_name(name);
    kiv_xml_call_handler(XmlEvent::end_element, tag);
    if (outline_ != nullptr) outline_->close_element(tag);
}

void XmlParser::kiv_xml_character_data_handler(const char* data, int length) {
    const String text = decoded({data, static_cast<size_t>(length)});
    kiv_xml_call_handler(XmlEvent::character_data, text);
    if (outline_ != nullptr) outline_->add_text(text);
}

void XmlParser::kiv_xml_default_handler(const char* data, int length) {
    const std::string_view text(data, static_cast<size_t>(length));
    if (has_handler(XmlEvent::unhandled)) kiv_xml_call_handler(XmlEvent::unhandled, decoded(text));
}

void XmlParser::kiv_xml_external_entity_ref_handler(int* verdict, const char* open_entities, const char* base,
                                                    const char* system_id, const char* public_id) {
    const ValueRef result = kiv_xml_call_handler(XmlEvent::external_entity_reference,
                                                 decoded_or_false(open_entities), decoded_or_false(base),
                                                 decoded_or_false(system_id), decoded_or_false(public_id));
    if (result) *verdict = result->to_long();
}

template <XmlEvent event, class... Texts>
void XmlParser::pass_texts(Texts... texts) {
    kiv_xml_call_handler(event, decoded_or_false(texts)...);
}

template <class... Arguments>
ValueRef XmlParser::kiv_xml_call_handler(XmlEvent event, Arguments&&... arguments) {
    const ValueRef handler = handlers_[static_cast<size_t>(event)];
    if (!handler) return {};
    ValueRef receiver = object;
    std::array slots{ValueRef(vorn_resource_value(id)), ValueRef(std::forward<Arguments>(arguments))...};
    ValueRef result = vorn_call_function(*handler, slots, receiver ? &receiver : nullptr);
    if (!result) report_uncallable(*handler);
    return result;
}

Value XmlParser::decoded_or_false(const char* text) const {
    return text != nullptr ? Value(decoded(text)) : Value(false);
}

String XmlParser::decoded_name(const char* name) const {
    return case_folding != 0 ? kiv_uppercase_buffer(decoded(name)) : decoded(name);
}

// Expat lists each name and then its value, up to a null.
Array XmlParser::decoded_attributes(const char** attributes) const {
    Array pairs;
    for (; *attributes != nullptr; attributes += 2)
        pairs.set(decoded_name(attributes[0]), decoded(attributes[1]));
    return pairs;
}

}  // namespace kiv
