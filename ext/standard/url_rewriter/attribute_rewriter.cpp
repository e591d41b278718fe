#include "ext/standard/url_rewriter/attribute_rewriter.h"

#include "engine/core/ascii.h"
#include "ext/standard/strings/localized.h"
#include "main/core_settings.h"

namespace kiv {
namespace {

constexpr std::pair<std::string_view, std::string_view> url_attributes[] = {
    {"a", "href"}, {"area", "href"}, {"form", "action"}, {"frame", "source"}, {"img", "action"},
};

constexpr size_t longest_simple_data = 1022;

class AttributeRewriter {
public:
    String rewrite(std::string_view html, std::string_view data) {
        data_ = data;
        for (const char c : html) {
            state_ = step(c);
            output_ += c;
        }
        return std::move(output_);
    }

private:
    enum class State { outside, opened, tag, between, attribute, before_value, unquoted, quoted, escaped };
    using enum State;

    static State begin(String& text, char c, State next) {
        text = String::of_byte(c);
        return next;
    }

    static State extend(String& text, char c, State next) {
        text += c;
        return next;
    }

    State step(char c) {
        switch (state_) {
            case outside: return c == '<' ? opened : outside;
            case opened: return begin(tag_, c, tag);
            case tag:
                return localized::is_alnum(c)   ? extend(tag_, c, tag)
                       : localized::is_space(c) ? between
                                                : outside;
            case between:
                return localized::is_alnum(c)   ? begin(attribute_, c, attribute)
                       : localized::is_space(c) ? between
                                                : outside;
            case attribute: return step_in_attribute(c);
            case before_value: return step_before_value(c);
            case unquoted: return step_in_unquoted_value(c);
            case quoted: return step_in_quoted_value(c);
            case escaped: return extend(value_, c, quoted);
        }
        return outside;
    }

    State step_in_attribute(char c) {
        if (localized::is_alnum(c)) return extend(attribute_, c, attribute);
        if (localized::is_space(c) || c == '=') return before_value;
        return c == '>' ? outside : between;
    }

    // Until a value starts, `added_` still speaks of the one before.
    State step_before_value(char c) {
        if (c == '>') return insert_addon("", outside);
        if (c == '#') return insert_before_fragment("#");
        if (localized::is_space(c) || c == '=') return before_value;
        added_ = false;
        if (c != '"' && c != '\'') return begin(value_, c, unquoted);
        quote_ = c;
        value_ = {};
        return quoted;
    }

    State step_in_unquoted_value(char c) {
        if (c == '#') return insert_before_fragment(value_);
        if (c == '>') return insert_addon(value_, outside);
        return localized::is_space(c) ? insert_addon(value_, between) : extend(value_, c, unquoted);
    }

    State step_in_quoted_value(char c) {
        if (c == '#') return insert_before_fragment(value_);
        if (c == quote_) return insert_addon(value_, between);
        return extend(value_, c, c == '\\' ? escaped : c == '>' ? outside : quoted);
    }

    State insert_addon(std::string_view url, State next) {
        if (!added_) output_ += kiv_url_attr_addon(tag_, attribute_, url, data_);
        return next;
    }

    State insert_before_fragment(std::string_view url) {
        insert_addon(url, state_);
        added_ = true;
        return state_;
    }

    State state_ = outside;
    String tag_;
    String attribute_;
    String value_;
    char quote_ = '"';
    bool added_ = false;

    // During one call.
    std::string_view data_;
    String output_;
};

RequestLocal<AttributeRewriter> rewriter;

}  // namespace

String kiv_url_attr_addon(std::string_view tag, std::string_view attribute, std::string_view url,
                          std::string_view data) {
    const auto url_holds = [&](std::string_view text) { return url.find(text) != std::string_view::npos; };
    const bool is_url = std::ranges::any_of(url_attributes, [&](const auto& known) {
        return ascii::equal_nocase(tag, known.first) && ascii::equal_nocase(attribute, known.second);
    });
    if (!is_url || url_holds(data) || url_holds(":")) return {};
    return String::concat(
        {url_holds("?") ? std::string_view(core_settings->arg_separator_output) : "?", data});
}

String kiv_url_adapt(std::string_view html, std::string_view data) {
    return rewriter->rewrite(html, data);
}

String kiv_url_adapt_simple(std::string_view html, UrlVariable variable) {
    return kiv_url_adapt(html,
                         String::concat({variable.name, "=", variable.value}).substr(0, longest_simple_data));
}

void kiv_url_adapt_reset() {
    if (AttributeRewriter* used = rewriter.if_used()) *used = {};
}

}  // namespace kiv
