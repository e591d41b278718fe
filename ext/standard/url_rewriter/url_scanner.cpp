#include "ext/standard/url_rewriter/url_scanner.h"

#include <vector>

#include "engine/core/ascii.h"
#include "engine/module/directives.h"
#include "main/core_settings.h"
#include "main/tokens.h"

namespace kiv {
namespace {

struct TagRule {
    std::string tag;
    std::string attribute;
};

// Of two rules for one tag the first holds.
ProcessLocal<std::vector<TagRule>> tag_rules;

Status kiv_url_rewriter_tags_on_change(IniValue value, IniStage /*stage*/) {
    tag_rules->clear();
    for_each_token(value.value_or(""), ",", [](std::string_view pair) {
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) return;
        tag_rules->push_back({std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1))});
    });
    return Status::ok;
}

const TagRule* rule_for(std::string_view tag) {
    const auto found = std::ranges::find_if(
        *tag_rules, [&](const TagRule& rule) { return ascii::equal_nocase(rule.tag, tag); });
    return found != tag_rules->end() ? &*found : nullptr;
}

// Browsers drop blanks and control bytes before a URL and tabs and line ends within it, and take a backslash
// for a slash: whatever they make "//" of begins with another host.
bool names_another_host(std::string_view url) {
    int slashes = 0;
    for (const char c : url) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (slashes == 0 && static_cast<unsigned char>(c) <= ' ') continue;
        if (c != '/' && c != '\\') return false;
        if (++slashes == 2) return true;
    }
    return false;
}

// The variable is a secret, so a link that may lead to another site does not get it.
void append_adapted_url(String& output, std::string_view url, UrlVariable variable) {
    const std::string_view target = url.substr(0, url.find('#'));
    const auto holds = [&](char mark) { return target.find(mark) != std::string_view::npos; };
    output += target;
    if (!url.starts_with('#') && !names_another_host(target) && !holds(':')) {
        output += holds('?') ? std::string_view(core_settings->arg_separator_output) : "?";
        output.append(variable.name).append("=").append(variable.value);
    }
    output += url.substr(target.size());
}

bool is_blank(char c) {
    return c == ' ';
}

// A carriage return is not among these: it ends the tag.
bool separates_attributes(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v';
}

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

bool fits_unquoted_value(char c) {
    return c != '\n' && c != ' ' && c != '>' && !is_quote(c);
}

class UrlScanner {
public:
    String rewrite(std::string_view chunk, UrlVariable variable) {
        carry_ += chunk;
        rest_ = carry_;
        variable_ = variable;
        result_.reserve(chunk.size());
        while (scan_token()) {
        }
        carry_ = carry_.substr(carry_.size() - rest_.size());
        return std::move(result_);
    }

    const String& carry() const { return carry_; }

private:
    enum class State { plain, tag, next_attribute, attribute, before_value, value };

    // This and the other scan_ functions answer false when they need more input.
    bool scan_token() {
        // Within a tag nothing is decided on one byte, so a form whose ">" ends the page gets no field.
        if (rest_.size() < (state_ == State::plain ? 1 : 2)) return false;
        switch (state_) {
            case State::plain: return scan_plain_text();
            case State::tag: return scan_tag();
            case State::next_attribute: return scan_next_attribute();
            case State::attribute: return scan_attribute();
            case State::before_value: return scan_equals_sign();
            case State::value: return is_quote(rest_.front()) ? scan_quoted_value() : scan_unquoted_value();
        }
        return false;
    }

    bool scan_plain_text() {
        const size_t bracket = rest_.find('<');
        if (bracket == std::string_view::npos) return pass(rest_.size(), State::plain);
        return pass(bracket + 1, State::tag);
    }

    bool scan_tag() {
        const std::optional<size_t> end = end_of_run(0, ascii::is_alpha);
        if (!end) return false;
        if (end == 0U) return pass(1, State::plain);
        const TagRule* rule = rule_for(rest_.substr(0, *end));
        if (rule == nullptr) return pass(*end, State::plain);
        lookup_ = rule->attribute;
        in_form_tag_ = ascii::equal_nocase(rule->tag, "form");
        return pass(*end, State::next_attribute);
    }

    bool scan_next_attribute() {
        const char first = rest_.front();
        if (ascii::is_alpha(first)) return pass(0, State::attribute);
        if (separates_attributes(first)) {
            const std::optional<size_t> end = end_of_run(0, separates_attributes);
            return end && pass(*end, State::next_attribute);
        }
        pass(1, State::plain);
        if (first == '>' && in_form_tag_) append_hidden_field();
        return true;
    }

    // Any leading part of the configured name matches.
    bool scan_attribute() {
        const std::optional<size_t> end = end_of_run(0, ascii::is_alpha);
        if (!end) return false;
        value_is_url_ = ascii::starts_with_nocase(lookup_, rest_.substr(0, *end));
        return pass(*end, State::before_value);
    }

    bool scan_equals_sign() {
        if (!token_.equals_sign) {
            const std::optional<size_t> sign = end_of_run(0, is_blank);
            if (!sign) return false;
            if (rest_[*sign] != '=') return pass(0, State::next_attribute);
            token_.equals_sign = sign;
        }
        const std::optional<size_t> end = end_of_run(*token_.equals_sign + 1, is_blank);
        return end && pass(*end, State::value);
    }

    bool scan_quoted_value() {
        const char quote = rest_.front();
        const std::optional<size_t> end = end_of_run(1, [=](char c) { return c != quote && c != '>'; });
        if (!end) return false;
        if (rest_[*end] != quote) return pass(1, State::next_attribute);
        append_value(rest_.substr(1, *end - 1), quote);
        return consume(*end + 1, State::next_attribute);
    }

    bool scan_unquoted_value() {
        const std::optional<size_t> end = end_of_run(0, fits_unquoted_value);
        if (!end) return false;
        if (end == 0U) return pass(1, State::next_attribute);
        append_value(rest_.substr(0, *end), '"');
        return consume(*end, State::next_attribute);
    }

    // Nothing when the run reaches the end of the input. The search then goes on from there with the next
    // chunk, so that a long token is read only once.
    template <class Belongs>
    std::optional<size_t> end_of_run(size_t start, Belongs belongs) {
        size_t end = std::max(start, token_.searched);
        while (end < rest_.size() && belongs(rest_[end])) ++end;
        token_.searched = end;
        return end < rest_.size() ? std::optional(end) : std::nullopt;
    }

    bool consume(size_t length, State next) {
        rest_.remove_prefix(length);
        token_ = {};
        state_ = next;
        return true;
    }

    bool pass(size_t length, State next) {
        result_ += rest_.substr(0, length);
        return consume(length, next);
    }

    void append_value(std::string_view value, char quote) {
        result_ += quote;
        if (value_is_url_) {
            append_adapted_url(result_, value, variable_);
        } else {
            result_ += value;
        }
        result_ += quote;
    }

    void append_hidden_field() {
        result_.append(R"(<input type="hidden" name=")").append(variable_.name);
        result_.append(R"(" value=")").append(variable_.value).append(R"(" />)");
    }

    // What is known of the token at the start of the carry.
    struct Progress {
        size_t searched = 0;
        std::optional<size_t> equals_sign;
    };

    State state_ = State::plain;
    String carry_;
    Progress token_;
    std::string lookup_;  // the tag's attribute; a copy, since the rules can change between chunks
    bool in_form_tag_ = false;
    bool value_is_url_ = false;

    // During one call.
    std::string_view rest_;
    UrlVariable variable_;
    String result_;
};

RequestLocal<UrlScanner> scanner;

}  // namespace

void kiv_url_rewriter_startup(const ModuleEntry& module) {
    vorn_register_ini_entries(&module, {{"url_rewriter.tags", "a=href,area=href,frame=src,form=fakeentry",
                                         IniAccess::all, kiv_url_rewriter_tags_on_change}});
}

void kiv_url_rewriter_activate() {
    *scanner = {};
}

String kiv_url_adapt_ext(std::string_view chunk, UrlVariable variable, bool is_last) {
    String output = scanner->rewrite(chunk, variable);
    if (is_last) output += kiv_url_rewriter_deactivate();
    return output;
}

String kiv_url_rewriter_deactivate() {
    return std::exchange(*scanner, {}).carry();
}

String kiv_url_adapt_single_url(std::string_view url, UrlVariable variable) {
    String adapted;
    append_adapted_url(adapted, url, variable);
    return adapted;
}

}  // namespace kiv
