/*
 * Reads the configuration syntax one token ahead and hands each section and entry to the callback
 * as soon as it is complete. The scanner cuts the source into tokens, parse_statement picks the
 * kind of statement by the first of them, and expressions are worked out on an explicit stack
 * instead of by recursion. A syntax error ends the parse and is reported once, with the scanner's
 * line, by the function at the end.
 */
#include "engine/config/config_parser.h"

#include <unistd.h>

#include <vector>

#include "engine/config/config_scanner.h"
#include "engine/module/constants.h"
#include "engine/value/number_text.h"
#include "platform/descriptor.h"

namespace kiv {
namespace {

using Kind = ConfigToken::Kind;

// Bounds the stack of an expression. Testing it at prefix operators and parentheses is enough,
// since a binary operator is pushed only onto an empty stack or an open parenthesis.
constexpr size_t deepest_expression = 10000;

// An open parenthesis, or an operator that waits for its right operand.
struct Pending {
    char symbol;
    // Only "|" and "&" use this.
    Long left = 0;

    // Works on integers and gives text again: 6 & 3 gives "2", and ~5 gives "-6". The default case
    // is "!"; an open parenthesis never gets here, as parse_expression tests for it first.
    String apply(const String& operand) const {
        const Long right = read_long(operand).value;
        switch (symbol) {
            case '|': return long_to_text(left | right);
            case '&': return long_to_text(left & right);
            case '~': return long_to_text(~right);
            default: return right == 0 ? "1" : "0";
        }
    }
};

String operand_text(const String& word) {
    const std::optional<Value> constant = vorn_get_constant(word);
    return constant ? constant->to_string() : word;
}

// A statement needs no line end: it is over as soon as the next token cannot continue it.
class ConfigParser {
public:
    // token_ is filled from scanner_, so scanner_ must stay declared before it. The callback and
    // the source are only referred to and must outlive the parser.
    ConfigParser(std::string_view source, const ConfigParserCallback& callback)
        : scanner_(source), token_(scanner_.next()), callback_(callback) {}

    bool parse() {
        while (token_.kind != Kind::end_of_file) {
            if (!parse_statement()) return false;
        }
        return true;
    }

    Long line() const { return scanner_.line(); }

private:
    // Gives the current token's text and reads the next token, which moves line() on. A caller
    // that wants the line of the current token must ask before taking it.
    std::string_view take() { return std::exchange(token_, scanner_.next()).text; }

    bool parse_statement() {
        switch (token_.kind) {
            case Kind::end_of_line: take(); return true;
            case Kind::section: {
                const Long section_line = line();
                callback_(ConfigItem::section, take(), std::nullopt, section_line);
                return true;
            }
            case Kind::word: return parse_entry();
            default: return false;
        }
    }

    bool parse_entry() {
        const Long key_line = line();
        const String key = take();
        std::optional<String> value;
        if (token_.is('=')) {
            take();
            // A line end has an empty text, so "key =" gives an empty value, whereas "key" alone
            // gives none. A literal is the whole value and cannot be an operand.
            const bool is_plain = token_.kind == Kind::literal || token_.kind == Kind::end_of_line;
            value = is_plain ? String(take()) : parse_expression();
            if (!value) return false;
        }
        callback_(ConfigItem::entry, key, value, key_line);
        return true;
    }

    // "|" and "&" share one level, so every operator is applied as soon as its right operand is complete.
    std::optional<String> parse_expression() {
        // Goes strictly from left to right: 1 | 2 & 4 is (1 | 2) & 4, which gives 0.
        std::vector<Pending> pending;
        for (;;) {
            while (token_.is('~') || token_.is('!') || token_.is('(')) {
                if (pending.size() >= deepest_expression) return std::nullopt;
                pending.push_back({take().front()});
            }
            if (token_.kind != Kind::word) return std::nullopt;
            String value = operand_text(take());
            // Applies what waits for this operand, innermost first. A closed parenthesis makes its
            // content the operand of whatever stood before it, so the loop goes on; an open one
            // stops it.
            for (; !pending.empty(); pending.pop_back()) {
                if (pending.back().symbol != '(') {
                    value = pending.back().apply(value);
                } else if (token_.is(')')) {
                    take();
                } else {
                    break;
                }
            }
            // Without a further operator the expression is over, and anything still pending is an
            // unclosed parenthesis.
            if (!token_.is('|') && !token_.is('&'))
                return pending.empty() ? std::optional(value) : std::nullopt;
            pending.push_back({take().front(), read_long(value).value});
        }
    }

    ConfigScanner scanner_;
    ConfigToken token_;
    const ConfigParserCallback& callback_;
};

}  // namespace

Status vorn_config_parse_file(const String& name, const String& source, ConfigErrors errors,
                              const ConfigParserCallback& callback) {
    ConfigParser parser(source, callback);
    if (parser.parse()) return Status::ok;
    // The line is the scanner's, which has read the token that does not fit: a statement cut short by its
    // line break is told on the next line.
    const String message = String::format("Error parsing %s on line %d\n", name.c_str(), parser.line());
    if (errors == ConfigErrors::to_standard_error) {
        write_all(STDERR_FILENO, String::concat({"KIV:  ", message}).view());
    } else {
        vorn_report_error(Level::core_warning, "%s", message.c_str());
    }
    return Status::failed;
}

}  // namespace kiv
