// The parser resource, which turns expat's events into calls of the script's handlers.
#pragma once

#include <expat.h>

#include <array>
#include <optional>

#include "engine/module/library_handle.h"
#include "engine/module/library_relay.h"
#include "engine/module/resources.h"
#include "ext/xml/encodings.h"
#include "ext/xml/outline.h"

namespace kiv {

enum class XmlEvent {
    start_element,
    end_element,
    character_data,
    processing_instruction,
    unhandled,  // whatever has no handler of its own
    unparsed_entity_declaration,
    notation_declaration,
    external_entity_reference,
    start_namespace_declaration,
    end_namespace_declaration,
};

// A handler may do anything to its parser: replace handlers, change options, free it, or end the script.
class XmlParser final : public ResourceObject {
public:
    static constexpr const char* resource_label = "XML Parser";

    // The source encoding overrides the document's own declaration. With a separator, namespaces are
    // resolved.
    XmlParser(const XmlEncoding& source, std::optional<char> namespace_separator);

    const char* type_name() const override { return "xml"; }
    XML_Parser expat() const { return expat_.get(); }

    void set_handler(XmlEvent event, ValueRef handler);

    // Both fail when a handler of this parser calls them. They hold the parser, which a handler may free.
    static bool parse(const Resource<XmlParser>& parser, std::string_view data, bool is_final);
    static bool parse_into(const Resource<XmlParser>& parser, XmlOutline& outline, std::string_view document);

    Long id = 0;
    Long case_folding = 1;
    const XmlEncoding* target_encoding;
    OutlineOptions outline_options;
    ValueRef object;  // if there is one, the names of handlers are those of its methods

private:
    static constexpr size_t event_count = static_cast<size_t>(XmlEvent::end_namespace_declaration) + 1;

    void listen_for(XmlEvent event);

    template <auto member, class... Arguments>
    static void callback(void* self, Arguments... arguments);

    void kiv_xml_end_doctype_handler();
    void kiv_xml_start_element_handler(const char* name, const char** attributes);
    void kiv_xml_end_element_handler(const char* name);
    void kiv_xml_character_data_handler(const char* data, int length);
    void kiv_xml_default_handler(const char* data, int length);
    void kiv_xml_external_entity_ref_handler(int* verdict, const char* open_entities, const char* base,
                                             const char* system_id, const char* public_id);

    // For the events whose handlers get just expat's texts.
    template <XmlEvent event, class... Texts>
    void pass_texts(Texts... texts);

    bool has_handler(XmlEvent event) const {
        return static_cast<bool>(handlers_[static_cast<size_t>(event)]);
    }

    // Empty when the event has no handler, or after a warning that it cannot be called.
    template <class... Arguments>
    ValueRef kiv_xml_call_handler(XmlEvent event, Arguments&&... arguments);

    String decoded(std::string_view text) const { return kiv_xml_utf8_decode(text, *target_encoding); }
    Value decoded_or_false(const char* text) const;
    String decoded_name(const char* name) const;
    Array decoded_attributes(const char** attributes) const;

    LibraryHandle<XML_ParserStruct, XML_ParserFree> expat_;
    std::array<ValueRef, event_count> handlers_;
    XmlOutline* outline_ = nullptr;
    LibraryRelay relay_;
    std::array<bool, event_count> heard_{};  // the events whose callbacks the script or an outline asked for
    bool is_parsing_ = false;
    bool declarations_over_ = false;
    size_t nestable_ = 0;                 // references read up to the end of the declarations, or more
    std::optional<bool> may_cut_pieces_;  // known from the document's first bytes
};

}  // namespace kiv
