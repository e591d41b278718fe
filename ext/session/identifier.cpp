/*
 * Makes new session identifiers and looks for one in the data of the request. A new identifier is
 * an MD5 digest of the time, random numbers and, if the settings ask for it, bytes from a file.
 * The search goes through the request arrays and then the path of the URI, and passes over a
 * candidate that is not well formed. The referer check is separate, and it is up to the caller to
 * combine it with the search.
 */
#include "ext/session/identifier.h"

#include <fcntl.h>

#include <bit>

#include "engine/core/bailout.h"
#include "engine/module/running_script.h"
#include "ext/session/settings.h"
#include "ext/standard/encodings/md5.h"
#include "ext/standard/math/random.h"
#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/entropy.h"

namespace kiv {
namespace {

constexpr size_t npos = std::string_view::npos;

// Feeds the raw bytes of the value to the digest, in the machine's own order. That order does not
// matter, since no digest is ever computed a second time for comparison.
template <class Number>
void mix_in(Md5Context& digest, Number number) {
    const auto bytes = std::bit_cast<std::array<char, sizeof number>>(number);
    digest.update({bytes.data(), bytes.size()});
}

// Reads at most `wanted` bytes: 5000 are asked for as 2048, 2048 and 904 when each read is full. A
// file that cannot be opened, ends early or fails just contributes less.
void mix_in_file(Md5Context& digest, const std::string& name, size_t wanted) {
    constexpr size_t piece_size = 2048;
    const Descriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<char, piece_size> piece{};
    while (file && wanted > 0) {
        vorn_poll_interrupt();
        const ssize_t count = read_some(file.get(), std::span(piece).first(std::min(wanted, piece_size)));
        if (count <= 0) break;
        digest.update(std::string_view(piece.data(), count));
        wanted -= count;
    }
}

// Empty unless there is a string.
String text_of(const ValueRef* element) {
    return element != nullptr && (*element)->is_string() ? (*element)->as_string() : String();
}

String text_in(const Array& table, std::string_view name) {
    return text_of(table.find(name));
}

String text_in_global_array(std::string_view array_name, std::string_view name) {
    const ValueRef* array = vorn_find_global(array_name);
    return array != nullptr && (*array)->is_array() ? text_in((*array)->table(), name) : String();
}

// As in /shop/KIVSESSID=abc/basket. Something must follow the identifier.
std::string_view id_within_uri(std::string_view uri, std::string_view name) {
    // For the name KIVSESSID in the path above, `start` is 6, `rest` is "=abc/basket" and `end` is
    // 4, which leaves the three characters "abc". Only the first occurrence of the name is tried.
    const size_t start = uri.find(name);
    if (start == npos) return {};
    const std::string_view rest = uri.substr(start + name.size());
    const size_t end = rest.find_first_of("/?\\");
    return rest.starts_with('=') && end != npos ? rest.substr(1, end - 1) : std::string_view();
}

}  // namespace

bool is_well_formed_session_id(std::string_view id) {
    // The test for emptiness is needed because `all_of` is true for an empty range.
    return !id.empty() && std::ranges::all_of(id, ascii::is_alnum);
}

String kiv_session_create_id() {
    Md5Context digest;
    const TimeOfDay now = time_of_day();
    mix_in(digest, now.seconds);
    mix_in(digest, now.microseconds);
    mix_in(digest, kiv_combined_lcg());

    // The others can be guessed; these 128 bits cannot.
    mix_in(digest, std::array{system_random(), system_random()});

    const SessionSettings& settings = *session_settings;
    if (settings.entropy_length > 0) mix_in_file(digest, settings.entropy_file, settings.entropy_length);
    return digest.finish();
}

std::optional<OfferedId> find_offered_session_id() {
    static constexpr std::pair<std::string_view, IdSource> arrays[] = {
        {"_COOKIE", IdSource::cookie}, {"_GET", IdSource::query_or_form}, {"_POST", IdSource::query_or_form}};
    const std::string& name = session_settings->session_name;
    // The order is the precedence: a cookie wins over the query, and the query over a form. A
    // malformed value does not end the search.
    for (const auto& [array_name, source] : arrays) {
        const String id = text_in_global_array(array_name, name);
        if (is_well_formed_session_id(id)) return OfferedId{id, source};
    }
    // `uri` has to stay a named variable, because `id` below is a view into its text.
    const String uri = text_of(vorn_find_global("REQUEST_URI"));
    const std::string_view id = id_within_uri(uri, name);
    return is_well_formed_session_id(id) ? std::optional(OfferedId{id, IdSource::path}) : std::nullopt;
}

bool has_foreign_referer() {
    constexpr std::string_view name = "HTTP_REFERER";
    const std::string& required = session_settings->referer_check;
    if (required.empty()) return false;
    const Array& globals = vorn_global_symbol_table();
    // A global variable of this name hides the entry in `_SERVER`, even when it is not a string
    // and so counts as empty.
    const String referer =
        globals.contains(name) ? text_in(globals, name) : text_in_global_array("_SERVER", name);
    // A request without a referer is not foreign. Otherwise the required text may stand anywhere
    // in the referer, in the same case.
    return !referer.empty() && referer.view().find(required) == npos;
}

}  // namespace kiv
