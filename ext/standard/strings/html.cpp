#include "ext/standard/strings/html.h"

#include "engine/module/constants.h"
#include "engine/module/parse_args.h"
#include "ext/standard/strings/charsets.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

constexpr EscapeTable with_markup_escapes(EscapeTable table, Long quote_style) {
    table.set('&', {"&amp;"});
    table.set('<', {"&lt;"});
    table.set('>', {"&gt;"});
    if ((quote_style & quotes_escape_single) != 0) table.set('\'', {"&#039;"});
    if ((quote_style & quotes_keep_double) == 0) table.set('"', {"&quot;"});
    return table;
}

const EscapeTable& markup_escapes(Long quote_style) {
    constexpr Long both_bits = quotes_escape_single | quotes_keep_double;
    static constexpr std::array tables{
        with_markup_escapes({}, 0),
        with_markup_escapes({}, quotes_escape_single),
        with_markup_escapes({}, quotes_keep_double),
        with_markup_escapes({}, both_bits),
    };
    return tables[(quote_style & both_bits) / quotes_escape_single];
}

String escape_characters(const String& text, const EscapeTable& table, Charset charset) {
    const auto is_ascii = [](char byte) { return code_of(byte) < 0x80; };
    if (!is_multibyte(charset) || std::ranges::all_of(text, is_ascii)) return table.apply(text);

    String result;
    size_t copied = 0;
    for (size_t position = 0; position < text.size();) {
        const Character character = is_ascii(text[position])
                                        ? Character{code_of(text[position]), 1}
                                        : first_character(text.view().substr(position), charset);
        const auto byte = static_cast<char>(character.code);
        if (character.is_dropped || (character.code < byte_values && table.escapes(byte))) {
            if (copied == 0) result.reserve(text.size() + text.size() / 4);
            result += text.view().substr(copied, position - copied);
            if (!character.is_dropped) result += table[byte];
            copied = position + character.length;
        }
        position += character.length;
    }
    if (copied == 0) return text;
    result += text.view().substr(copied);
    return result;
}

void escape(Call& call, HtmlTable table) {
    // The usual call, one string, needs no parsing: it could give no warning.
    if (call.count() == 1 && call[0].is_string()) {
        return call.returns(kiv_html_escape(call[0].as_string(), table, quotes_compatible, {}));
    }
    String text;
    Long quote_style = quotes_compatible;
    String charset_name;
    if (vorn_parse_args(call, "s|ls", text, quote_style, charset_name) != Status::ok) return;
    call.returns(kiv_html_escape(text, table, quote_style, charset_name));
}

void list_escape(Array& list, const EscapeTable& table, char byte) {
    if (table.escapes(byte)) list.set(String::of_byte(byte), table[byte]);
}

}  // namespace

String kiv_html_escape(const String& text, HtmlTable table, Long quote_style, std::string_view charset_name) {
    const Charset charset = kiv_html_charset(charset_name);
    if (table == html_special_chars) return escape_characters(text, markup_escapes(quote_style), charset);
    return escape_characters(text, with_markup_escapes(entities_of(charset), quote_style), charset);
}

void kiv_html_startup() {
    vorn_register_long_constants({
        {"HTML_SPECIALCHARS", html_special_chars},
        {"HTML_ENTITIES", html_entities},
        {"ENT_COMPAT", quotes_compatible},
        {"ENT_QUOTES", quotes_escape_single},
        {"ENT_NOQUOTES", quotes_keep_double},
    });
}

void fn_htmlspecialchars(Call& call) {
    escape(call, html_special_chars);
}

void fn_htmlentities(Call& call) {
    escape(call, html_entities);
}

void fn_get_html_translation_table(Call& call) {
    Long table = html_special_chars;
    Long quote_style = quotes_compatible;
    if (vorn_parse_args(call, "|ll", table, quote_style) != Status::ok) return;
    Array list;
    if (table == html_entities) {
        for (size_t code = 0; code < byte_values; ++code) {
            list_escape(list, entities_of(Charset::latin1), static_cast<char>(code));
        }
    }
    if (table == html_entities || table == html_special_chars) {
        for (const char byte : std::string_view("&'\"<>"))
            list_escape(list, markup_escapes(quote_style), byte);
    }
    call.returns(std::move(list));
}

}  // namespace kiv
