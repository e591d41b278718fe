#include "main/server_api/realm.h"

#include <algorithm>
#include <optional>

#include "engine/value/number_text.h"

namespace kiv {
namespace {

constexpr std::string_view keyword = "realm";
constexpr std::string_view blanks = " \t";
constexpr size_t npos = std::string_view::npos;

// Where "realm = value" and its value start.
struct Assignment {
    size_t start;
    size_t value;
};

std::optional<Assignment> find_assignment(std::string_view lower_case, size_t from) {
    for (size_t start = from; (start = lower_case.find(keyword, start)) != npos; ++start) {
        const size_t sign = lower_case.find_first_not_of(blanks, start + keyword.size());
        if (sign == npos || lower_case[sign] != '=') continue;
        const size_t value = lower_case.find_first_not_of(blanks, sign + 1);
        if (value != npos) return Assignment{start, value};
    }
    return std::nullopt;
}

// Every quoted realm is tagged. Nothing when there is none.
std::optional<String> tag_quoted(std::string_view text, std::string_view lower_case, std::string_view uid) {
    String result;
    size_t copied = 0;
    for (size_t from = 0; const std::optional<Assignment> realm = find_assignment(lower_case, from);) {
        const size_t closing = text[realm->value] == '"' ? text.find('"', realm->value + 1) : npos;
        from = realm->value;
        if (closing == npos) continue;
        result +=
            String::concat({text.substr(copied, realm->start - copied),
                            "realm=", text.substr(realm->value, closing - realm->value), "-", uid, "\""});
        from = copied = closing + 1;
    }
    if (copied == 0) return std::nullopt;
    return result += text.substr(copied);
}

}  // namespace

String kiv_tag_realm(std::string_view challenge, std::int64_t uid) {
    const String lower_case = vorn_lowercase_bytes(challenge);
    String tag;
    append_decimal(tag, uid);

    if (std::optional<String> tagged = tag_quoted(challenge, lower_case, tag)) return *tagged;
    if (const std::optional<Assignment> realm = find_assignment(lower_case, 0)) {
        const size_t end = std::min(challenge.find_first_of(blanks, realm->value), challenge.size());
        return String::concat({challenge.substr(0, realm->start),
                               "realm=", challenge.substr(realm->value, end - realm->value), "-", tag,
                               challenge.substr(end)});
    }
    if (lower_case.view().find(keyword) != npos) return challenge;
    return String::concat({challenge, " realm=\"", tag, "\""});
}

}  // namespace kiv
