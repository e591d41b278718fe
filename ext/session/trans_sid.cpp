/*
 * Adds the session's name and identifier to URLs, both in the page as it leaves through an output
 * buffer and in single URLs on request. Starting opens one buffer level, whose handler rewrites
 * the chunks flushed through it. Both ways ask for the active session's variable at the moment of
 * use, and add nothing when there is none.
 */
#include "ext/session/trans_sid.h"

#include "ext/session/session.h"
#include "ext/session/settings.h"
#include "ext/standard/url_rewriter/attribute_rewriter.h"
#include "ext/standard/url_rewriter/url_scanner.h"
#include "main/output/buffering.h"
#include "main/server_api/response_headers.h"

namespace kiv {
namespace {

constexpr Long chunk_size = 4096;

std::optional<UrlVariable> variable_of_active_session() {
    if (session->status != SessionStatus::active || !session->id) return std::nullopt;
    return UrlVariable{session_settings->session_name, *session->id};
}

// What counts is whether the session is active when a chunk is flushed, not when it was printed.
std::optional<String> kiv_session_trans_sid_handler(const String& text, OutputMode mode) {
    if (const std::optional<UrlVariable> variable = variable_of_active_session()) {
        return kiv_url_adapt_ext(text, *variable, mode.is_last());
    }
    // The rewriter may still hold text from an earlier chunk. It has to go out ahead of this one,
    // or the page would lose it.
    const String carried = kiv_url_rewriter_deactivate();
    return carried.empty() ? text : String::concat({carried, text});
}

bool is_rewriting_level(const OutputBuffer& level) {
    return level.native_handler == kiv_session_trans_sid_handler;
}

}  // namespace

void kiv_session_trans_sid_start() {
    if (std::ranges::any_of(kiv_output_buffers(), is_rewriting_level)) return;
    if (kiv_output_buffer_start({}, chunk_size) != Status::ok) return;
    // No level is named here, so this must follow a successful start of the buffer; hence the
    // return on failure above.
    kiv_output_buffer_set_internal_handler(kiv_session_trans_sid_handler, "trans sid session", true);
    kiv_response_body_recoded();  // links grow by the session's id
    kiv_url_adapt_reset();
    kiv_url_rewriter_activate();
}

std::optional<String> kiv_session_adapt_url(std::string_view url) {
    const std::optional<UrlVariable> variable = variable_of_active_session();
    // This flag concerns single URLs only; the buffer's handler does not test it.
    if (!variable || !session->apply_trans_sid) return std::nullopt;
    return kiv_url_adapt_single_url(url, *variable);
}

}  // namespace kiv
