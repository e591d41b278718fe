// The module's script functions and constants.
#include "ext/xml/module.h"

#include "engine/module/call.h"
#include "engine/module/constants.h"
#include "ext/xml/parser.h"
#include "main/info_tables.h"

namespace kiv {
namespace {

// The values run from 1 to 4, and startup hands them to scripts as constants. A new option in the
// middle would renumber those after it.
enum XmlOption : Long {
    option_case_folding = 1,
    option_target_encoding,
    option_skip_tagstart,
    option_skip_white
};

// The first argument. Empty after a warning about it or about the number of arguments.
Resource<XmlParser> parser_argument(const Call& call, size_t least, size_t most) {
    // The count is checked before the argument is looked up. Callers return at once on an empty
    // result and set no return value.
    return call.expect_args(least, most) ? call.resource<XmlParser>(0) : Resource<XmlParser>();
}

// All arguments are optional. The second, the separator, is accepted only when namespaces are
// resolved.
void create_parser(Call& call, bool resolves_namespaces) {
    if (!call.expect_args(0, resolves_namespaces ? 2 : 1)) return;
    const String name = call.string_or(0, xml_latin1.name);
    // A prefix is enough here, whereas the target encoding in fn_xml_parser_set_option needs its
    // full name.
    const XmlEncoding* encoding = kiv_xml_get_encoding_by_prefix(name);
    if (encoding == nullptr)
        return call.fail("%s: unsupported source encoding \"%s\"", call.name(), name.c_str());
    std::optional<char> separator;
    // Only the first byte counts, so "::" separates with a single ":". Without namespaces the
    // separator stays unset, and the constructor then makes a plain expat parser.
    if (resolves_namespaces) separator = call.string_or(1, ":")[0];

    const auto parser = std::make_shared<XmlParser>(*encoding, separator);
    Value resource = vorn_resource_add(parser);
    // kiv_xml_call_handler builds the first argument of each handler from this number. It has to
    // be read before the resource is moved into the return value.
    parser->id = resource.as_long();
    call.returns(std::move(resource));
}

void fn_xml_parser_create(Call& call) {
    create_parser(call, false);
}

void fn_xml_parser_create_ns(Call& call) {
    create_parser(call, true);
}

// The parser shares the script's variable, so handlers work on the very object.
void fn_xml_set_object(Call& call) {
    if (!call.expect_args(2)) return;
    // The object is checked before the parser, so a call with both arguments wrong gets this
    // message.
    if (!call[1].is_object()) return call.fail("arg 2 has wrong type");
    const auto parser = call.resource<XmlParser>(0);
    if (!parser) return;
    // Replaces any earlier object. The parser looks it up anew at each event, so a handler may
    // change it in the middle of a document.
    parser->object = call.slot(1);
    call.returns(true);
}

// There is no way to take a handler away: an empty one is kept, and warns at each event.
template <XmlEvent... events>
void set_handlers(Call& call) {
    // One argument for the parser and one for each event: three for the element handlers, two for
    // the others.
    const auto parser = parser_argument(call, 1 + sizeof...(events), 1 + sizeof...(events));
    if (!parser) return;
    size_t position = 1;
    // The order of the template's events is the order of the script's arguments, so start_element
    // has to come before end_element in the function table.
    for (const XmlEvent event : {events...}) {
        const bool is_pair = call[position].is_array();
        // An array stands for an object and its method; anything else is turned into a string, the
        // name of a function. set_handler also registers expat's callback, so the handler counts
        // from the next event, even during a parse.
        parser->set_handler(event,
                            is_pair ? call.slot(position).by_value() : ValueRef(call.string(position)));
        ++position;
    }
    call.returns(true);
}

void fn_xml_parse(Call& call) {
    const auto parser = parser_argument(call, 2, 3);
    if (!parser) return;
    // The parser only views these bytes, so this String has to live until parse returns.
    const String data = call.string(1);
    const bool is_final = call.integer_or(2, 0) != 0;
    // Scripts get the number 1 or 0, not a boolean. It is also 0 when a handler calls this for the
    // parser that is running it.
    call.returns(XmlParser::parse(parser, data, is_final) ? 1 : 0);
}

void fn_xml_parse_into_struct(Call& call) {
    const auto parser = parser_argument(call, 3, 4);
    if (!parser) return;
    const String document = call.string(1);
    // The document is already held in a String, so a script may pass the same variable for it and
    // for a result. Both results are emptied even if the parse is then refused.
    if (call.has(3)) call.writable(3) = Array();
    call.writable(2) = Array();

    XmlOutline outline(parser->outline_options, call.has(3));
    const bool parsed = XmlParser::parse_into(parser, outline, document);
    // A failed parse still delivers the entries gathered up to the error. The values are stored
    // last, so they win if both results are the same variable.
    if (call.has(3)) call.writable(3) = std::move(outline.index);
    call.writable(2) = std::move(outline.values);
    call.returns(parsed ? 1 : 0);
}

// The query is one of expat's own functions, fixed at compile time. The cast brings their
// different result types, an enumeration among them, to the one integer type of scripts.
template <auto query>
void ask_expat(Call& call) {
    if (const auto parser = parser_argument(call, 1, 1))
        call.returns(static_cast<Long>(query(parser->expat())));
}

void fn_xml_error_string(Call& call) {
    // The greatest number that the library's enumeration is certain to hold.
    constexpr Long last_code = 63;
    if (!call.expect_args(1)) return;
    const Long code = call.integer(0);
    // This has to come before the cast, since converting a number outside the enumeration's range
    // is undefined.
    if (code < 0 || code > last_code) return;
    // Expat has no text for some codes, XML_ERROR_NONE among them, and gives null; the call then
    // sets no return value.
    if (const char* text = XML_ErrorString(static_cast<XML_Error>(code))) call.returns(text);
}

void fn_xml_parser_free(Call& call) {
    const auto parser = parser_argument(call, 1, 1);
    if (!parser) return;
    // The dot calls close on the handle; the arrow would reach for a method of the parser.
    parser.close();
    call.returns(true);
}

void fn_xml_parser_set_option(Call& call) {
    const auto parser = parser_argument(call, 3, 3);
    if (!parser) return;
    switch (call.integer(1)) {
        // The number is kept as given, for xml_parser_get_option to return; decoded_name only asks
        // whether it is 0.
        case option_case_folding: parser->case_folding = call.integer(2); break;
        // A negative number is stored too, and XmlOutline counts it as 0. A running outline refers
        // to these options, so a change applies from its next entry.
        case option_skip_tagstart: parser->outline_options.skipped_tag_bytes = call.integer(2); break;
        case option_skip_white: parser->outline_options.skips_white_space = call.integer(2) != 0; break;
        case option_target_encoding: {
            const String name = call.string(2);
            // Case does not matter, but "UTF" is refused where "utf-8" is accepted. On failure the
            // earlier encoding stays.
            const XmlEncoding* encoding = kiv_xml_get_encoding(name.up_to_nul());
            if (encoding == nullptr) {
                return call.fail("%s: unsupported target encoding \"%s\"", call.name(), name.c_str());
            }
            // This points at one of the shared constants, as kiv_xml_utf8_decode needs to
            // recognize xml_utf8 by its address.
            parser->target_encoding = encoding;
            break;
        }
        default: return call.fail("%s: unknown option", call.name());
    }
    call.returns(true);
}

// The options of xml_parse_into_struct can be set but not read.
void fn_xml_parser_get_option(Call& call) {
    const auto parser = parser_argument(call, 2, 2);
    if (!parser) return;
    switch (call.integer(1)) {
        case option_case_folding: return call.returns(parser->case_folding);
        // Gives the name as the table spells it: "UTF-8" after a script has set "utf-8". Until one
        // is set, this is the source encoding.
        case option_target_encoding: return call.returns(parser->target_encoding->name);
        default: return call.fail("%s: unknown option", call.name());
    }
}

void fn_utf8_encode(Call& call) {
    if (call.expect_args(1)) call.returns(kiv_xml_utf8_encode(call.string(0)));
}

void fn_utf8_decode(Call& call) {
    // The target is fixed, whatever any parser's options say. The euro sign, 0x20AC, lies above
    // 0xFF and so becomes "?".
    if (call.expect_args(1)) call.returns(kiv_xml_utf8_decode(call.string(0), xml_latin1));
}

// by_reference counts arguments from 1, but Call counts from 0: by_reference<3, 4> goes with
// writable(2) and writable(3).
constexpr FunctionEntry functions[] = {
    {"xml_parser_create", fn_xml_parser_create},
    {"xml_parser_create_ns", fn_xml_parser_create_ns},
    {"xml_set_object", fn_xml_set_object, by_reference<2>},
    {"xml_set_element_handler", set_handlers<XmlEvent::start_element, XmlEvent::end_element>},
    {"xml_set_character_data_handler", set_handlers<XmlEvent::character_data>},
    {"xml_set_processing_instruction_handler", set_handlers<XmlEvent::processing_instruction>},
    {"xml_set_default_handler", set_handlers<XmlEvent::unhandled>},
    {"xml_set_unparsed_entity_decl_handler", set_handlers<XmlEvent::unparsed_entity_declaration>},
    {"xml_set_notation_decl_handler", set_handlers<XmlEvent::notation_declaration>},
    {"xml_set_external_entity_ref_handler", set_handlers<XmlEvent::external_entity_reference>},
    {"xml_set_start_namespace_decl_handler", set_handlers<XmlEvent::start_namespace_declaration>},
    {"xml_set_end_namespace_decl_handler", set_handlers<XmlEvent::end_namespace_declaration>},
    {"xml_parse", fn_xml_parse},
    {"xml_parse_into_struct", fn_xml_parse_into_struct, by_reference<3, 4>},
    {"xml_get_error_code", ask_expat<XML_GetErrorCode>},
    {"xml_error_string", fn_xml_error_string},
    {"xml_get_current_line_number", ask_expat<XML_GetCurrentLineNumber>},
    {"xml_get_current_column_number", ask_expat<XML_GetCurrentColumnNumber>},
    {"xml_get_current_byte_index", ask_expat<XML_GetCurrentByteIndex>},
    {"xml_parser_free", fn_xml_parser_free},
    {"xml_parser_set_option", fn_xml_parser_set_option},
    {"xml_parser_get_option", fn_xml_parser_get_option},
    {"utf8_encode", fn_utf8_encode},
    {"utf8_decode", fn_utf8_decode},
};

// The error numbers come from expat's header, so scripts can compare them with what
// xml_get_error_code returns.
Status startup(const ModuleEntry& /*module*/) {
    vorn_register_long_constants({
        {"XML_ERROR_NONE", XML_ERROR_NONE},
        {"XML_ERROR_NO_MEMORY", XML_ERROR_NO_MEMORY},
        {"XML_ERROR_SYNTAX", XML_ERROR_SYNTAX},
        {"XML_ERROR_NO_ELEMENTS", XML_ERROR_NO_ELEMENTS},
        {"XML_ERROR_INVALID_TOKEN", XML_ERROR_INVALID_TOKEN},
        {"XML_ERROR_UNCLOSED_TOKEN", XML_ERROR_UNCLOSED_TOKEN},
        {"XML_ERROR_PARTIAL_CHAR", XML_ERROR_PARTIAL_CHAR},
        {"XML_ERROR_TAG_MISMATCH", XML_ERROR_TAG_MISMATCH},
        {"XML_ERROR_DUPLICATE_ATTRIBUTE", XML_ERROR_DUPLICATE_ATTRIBUTE},
        {"XML_ERROR_JUNK_AFTER_DOC_ELEMENT", XML_ERROR_JUNK_AFTER_DOC_ELEMENT},
        {"XML_ERROR_PARAM_ENTITY_REF", XML_ERROR_PARAM_ENTITY_REF},
        {"XML_ERROR_UNDEFINED_ENTITY", XML_ERROR_UNDEFINED_ENTITY},
        {"XML_ERROR_RECURSIVE_ENTITY_REF", XML_ERROR_RECURSIVE_ENTITY_REF},
        {"XML_ERROR_ASYNC_ENTITY", XML_ERROR_ASYNC_ENTITY},
        {"XML_ERROR_BAD_CHAR_REF", XML_ERROR_BAD_CHAR_REF},
        {"XML_ERROR_BINARY_ENTITY_REF", XML_ERROR_BINARY_ENTITY_REF},
        {"XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF", XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF},
        {"XML_ERROR_MISPLACED_XML_PI", XML_ERROR_MISPLACED_XML_PI},
        {"XML_ERROR_UNKNOWN_ENCODING", XML_ERROR_UNKNOWN_ENCODING},
        {"XML_ERROR_INCORRECT_ENCODING", XML_ERROR_INCORRECT_ENCODING},
        {"XML_ERROR_UNCLOSED_CDATA_SECTION", XML_ERROR_UNCLOSED_CDATA_SECTION},
        {"XML_ERROR_EXTERNAL_ENTITY_HANDLING", XML_ERROR_EXTERNAL_ENTITY_HANDLING},
        {"XML_OPTION_CASE_FOLDING", option_case_folding},
        {"XML_OPTION_TARGET_ENCODING", option_target_encoding},
        {"XML_OPTION_SKIP_TAGSTART", option_skip_tagstart},
        {"XML_OPTION_SKIP_WHITE", option_skip_white},
    });
    return Status::ok;
}

void info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"XML Support", "active"},
                                     {"XML Namespace Support", "active"},
                                     {"EXPAT Version", XML_ExpatVersion()}});
}

}  // namespace

// The extern declaration in module.h gives this constant external linkage; a const at namespace
// scope would otherwise be local to its source file.
const ModuleEntry xml_module{.name = "xml", .functions = functions, .module_startup = startup, .info = info};

}  // namespace kiv
