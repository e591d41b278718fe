#include "ext/standard/strings/tags.h"

#include "engine/module/call.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/letter_case.h"
#include "ext/standard/strings/localized.h"
#include "ext/standard/strings/search.h"

namespace kiv {
namespace {

// The position after the "?>" that stands outside double quotes and parentheses, else the size of the text.
size_t end_of_code(std::string_view text, size_t start) {
    bool quoted = false;
    std::int64_t depth = 0;
    for (size_t position = start; position < text.size(); ++position) {
        const char byte = text[position];
        if (byte == '"') quoted = !quoted;
        if (quoted) continue;
        if (byte == '(') ++depth;
        if (byte == ')') --depth;
        if (byte == '>' && depth == 0 && text[position - 1] == '?') return position + 1;
    }
    return text.size();
}

// `inside` is what stands between the angle brackets. "</B class=x>" is looked for as "<b>", but "<br/>" as
// it is.
bool kiv_tag_allowed(std::string_view inside, std::string_view allowed) {
    const auto* start = std::ranges::find_if_not(inside, localized::is_space);
    std::string_view name(start, std::find_if(start, inside.end(), localized::is_space));
    if (name.starts_with('/')) name.remove_prefix(1);
    return kiv_memnstr(allowed, kiv_lowercase_buffer(String::concat({"<", name, ">"}))) != not_found;
}

class TagStripper {
public:
    TagStripper(std::string_view text, std::string_view allowed)
        : text_(text), allowed_(kiv_lowercase_buffer(allowed)) {}

    String strip() && {
        result_.reserve(text_.size());
        size_t position = 0;
        for (size_t open = 0; (open = text_.find('<', position)) != not_found;
             position = pass_tag(open + 1)) {
            result_ += text_.substr(position, open - position);
        }
        result_ += text_.substr(position);
        result_.truncate(result_.up_to_nul().size());
        return std::move(result_);
    }

private:
    // Returns the position after the tag. Quotes hide no ">", and a "<?" anywhere makes the tag embedded
    // code.
    size_t pass_tag(size_t position) {
        constexpr std::string_view declaration = "xml";
        inside_.clear();
        for (; position < text_.size() && text_[position] != '>'; ++position) {
            if (text_[position] == '?' && text_[position - 1] == '<') {
                if (!text_.substr(position + 1).starts_with(declaration))
                    return end_of_code(text_, position + 1);
                position += declaration.size();
            } else if (!allowed_.empty() && text_[position] != '<') {
                inside_ += text_[position];
            }
        }
        if (position == text_.size()) return position;
        if (!allowed_.empty() && kiv_tag_allowed(inside_, allowed_))
            result_.append("<").append(inside_).append(">");
        return position + 1;
    }

    std::string_view text_;
    String allowed_;
    std::string inside_;
    String result_;
};

}  // namespace

String kiv_strip_tags(std::string_view text, std::string_view allowed) {
    return TagStripper(text, allowed).strip();
}

void fn_strip_tags(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String text = call.string(0);
    call.returns(kiv_strip_tags(text, call.string_or(1, "")));
}

}  // namespace kiv
