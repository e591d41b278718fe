// Taking a pattern apart, compiling it and caching the result.
#include "ext/pcre/pattern.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/unit_state.h"
#include "ext/standard/ereg/pattern_cache.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr size_t npos = std::string_view::npos;

ProcessLocal<PatternCache<PcrePattern>> kiv_pcre_cache;

struct PatternSource {
    std::string_view expression;
    std::uint32_t options = 0;
    bool refuses_unknown_escapes = false;
    bool evaluates_replacement = false;
};

char closing_delimiter(char opening) {
    const size_t bracket = std::string_view("([{<").find(opening);
    return bracket == npos ? opening : ")]}>"[bracket];
}

// Brackets nest. The text starts after the opening delimiter.
size_t find_closing_delimiter(std::string_view text, char opening, char closing) {
    size_t depth = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == closing) {
            if (--depth == 0) return i;
        } else if (text[i] == opening) {
            ++depth;
        }
    }
    return npos;
}

bool apply_modifier(PatternSource& source, char letter) {
    switch (letter) {
        case 'i': source.options |= PCRE2_CASELESS; break;
        case 'm': source.options |= PCRE2_MULTILINE; break;
        case 's': source.options |= PCRE2_DOTALL; break;
        case 'x': source.options |= PCRE2_EXTENDED; break;
        case 'A': source.options |= PCRE2_ANCHORED; break;
        case 'D': source.options |= PCRE2_DOLLAR_ENDONLY; break;
        case 'U': source.options |= PCRE2_UNGREEDY; break;
        case 'u': source.options |= PCRE2_UTF; break;
        case 'X': source.refuses_unknown_escapes = true; break;
        case 'e': source.evaluates_replacement = true; break;
        case 'S':  // every pattern is studied
        case ' ':
        case '\n': break;
        default: return false;
    }
    return true;
}

// The closing delimiter must come before any NUL, but the modifiers run to the true end: were they cut too,
// input spliced into a pattern could choose its own.
std::optional<PatternSource> take_apart(std::string_view text) {
    while (!text.empty() && ascii::is_space(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() == '\0') {
        vorn_report_error(Level::warning, "Empty regular expression");
        return std::nullopt;
    }
    const char opening = text.front();
    if (ascii::is_alnum(opening) || opening == '\\') {
        vorn_report_error(Level::warning, "Delimiter must not be alphanumeric or backslash");
        return std::nullopt;
    }
    text.remove_prefix(1);
    const char closing = closing_delimiter(opening);
    const size_t end = find_closing_delimiter(up_to_nul(text), opening, closing);
    if (end == npos) {
        vorn_report_error(Level::warning, "No ending %sdelimiter '%c' found",
                          opening == closing ? "" : "matching ", closing);
        return std::nullopt;
    }
    PatternSource source{text.substr(0, end)};
    for (const char letter : text.substr(end + 1)) {
        if (apply_modifier(source, letter)) continue;
        vorn_report_error(Level::warning, "Unknown modifier '%c'", letter);
        return std::nullopt;
    }
    return source;
}

// Scripts write "[\w-.]" and mean the hyphen itself. The library refuses that, and points at the hyphen or
// past the class that follows it; so such hyphens are escaped one by one.
PcreOwner<pcre2_code> compile_expression(std::string expression, std::uint32_t options,
                                         pcre2_compile_context& context) {
    std::vector<size_t> escaped_at;
    for (auto hyphens = std::ranges::count(expression, '-');; --hyphens) {
        int error = 0;
        size_t offset = 0;
        PcreOwner<pcre2_code> code(
            pcre2_compile(pcre_bytes(expression), expression.size(), options, &error, &offset, &context));
        if (code) return code;
        const size_t hyphen = expression.rfind('-', offset);
        if (error != PCRE2_ERROR_CLASS_INVALID_RANGE || hyphen == npos || hyphens == 0) {
            offset -= std::ranges::count_if(escaped_at, [&](size_t place) { return place < offset; });
            vorn_report_error(Level::warning, "Compilation failed: %s at offset %zu\n",
                              pcre_error_text(error).c_str(), offset);
            return nullptr;
        }
        expression.insert(hyphen, 1, '\\');
        escaped_at.push_back(hyphen);
        vorn_poll_interrupt();
    }
}

// A search may go through its start positions a window at a time (see search.cpp) only where that finds what
// one call over all of them would. \G matches where the call began, the verbs (*COMMIT) and (*SKIP) end or
// move the whole search, and with a newline of two bytes the library passes over a "\n" that follows a failed
// "\r". The first two are spelt with "\G" or "(*", and so is any newline but the library's own; this refuses
// a little more than it must.
bool may_search_in_windows(std::string_view expression) {
    return expression.find("\\G") == npos && expression.find("(*") == npos;
}

// An anchored pattern has one start in any case.
bool tries_each_start_alike(const pcre2_code& code) {
    std::uint32_t options = 0;
    std::uint32_t newline = 0;
    pcre2_pattern_info(&code, PCRE2_INFO_ALLOPTIONS, &options);
    pcre2_pattern_info(&code, PCRE2_INFO_NEWLINE, &newline);
    const bool has_short_newline =
        newline == PCRE2_NEWLINE_LF || newline == PCRE2_NEWLINE_CR || newline == PCRE2_NEWLINE_NUL;
    return has_short_newline && (options & PCRE2_ANCHORED) == 0;
}

bool has_back_references(const pcre2_code& code) {
    std::uint32_t highest = 0;
    pcre2_pattern_info(&code, PCRE2_INFO_BACKREFMAX, &highest);
    return highest != 0;
}

SharedPattern compile(const PatternSource& source) {
    auto pattern = std::make_shared<PcrePattern>();
    pattern->is_utf8 = (source.options & PCRE2_UTF) != 0;
    pattern->evaluates_replacement = source.evaluates_replacement;

    const auto context = pcre_owned(pcre2_compile_context_create(nullptr));
    if (!source.refuses_unknown_escapes) {
        pcre2_set_compile_extra_options(context.get(), PCRE2_EXTRA_BAD_ESCAPE_IS_LITERAL);
    }
    if (std::string_view(std::setlocale(LC_CTYPE, nullptr)) != "C") {
        pattern->tables = pcre_owned(pcre2_maketables(nullptr));
        pcre2_set_character_tables(context.get(), pattern->tables.get());
    }

    // A search checks its subject's UTF-8 only once, so no match may end inside a character.
    const std::uint32_t safeguard = pattern->is_utf8 ? PCRE2_NEVER_BACKSLASH_C : PCRE2_NEVER_UTF;
    const bool may_use_windows = may_search_in_windows(source.expression);
    const std::uint32_t window_option = may_use_windows ? PCRE2_USE_OFFSET_LIMIT : 0;
    pattern->code = compile_expression(std::string(source.expression),
                                       source.options | safeguard | window_option, *context);
    if (!pattern->code) return nullptr;
    pattern->searches_in_windows = may_use_windows && tries_each_start_alike(*pattern->code);
    // Comparing a group with the subject is one step of the library's count however long the group, and a
    // search that is not cut into windows tries every start in one call; the steps bound neither. Such a
    // pattern calls out at each of its items, where the search can stop when the time is up.
    if (has_back_references(*pattern->code) || !pattern->searches_in_windows) {
        pattern->code =
            compile_expression(std::string(source.expression),
                               source.options | safeguard | window_option | PCRE2_AUTO_CALLOUT, *context);
        if (!pattern->code) return nullptr;
        pattern->polls_in_callouts = true;
    }

    // Where no machine code can be made the library interprets the pattern.
    pcre2_code* code = pattern->code.get();
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &pattern->machine_code_size);
    pcre2_pattern_info(code, PCRE2_INFO_SIZE, &pattern->code_size);
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &pattern->group_count);
    ++pattern->group_count;
    return pattern;
}

}  // namespace

SharedPattern kiv_pcre_get_compiled_regex(const String& text) {
    return kiv_pcre_cache->get(text, [&] {
        const std::optional<PatternSource> source = take_apart(text);
        return source ? compile(*source) : nullptr;
    });
}

}  // namespace kiv
