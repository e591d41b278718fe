// Splits a multipart body into parts as it arrives, in constant memory.
#include "main/uploads/multipart_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/ascii.h"
#include "main/server_api/request_body.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

// The buffer adds the delimiter's size to this, so it is larger than any count passed to fill_to.
// Otherwise a full buffer would leave no room to read into, and the 0 bytes read would pass for
// the end of the body.
constexpr size_t read_size = 65536;

size_t find_bytes(std::string_view text, std::string_view wanted) {
    const void* const found = memmem(text.data(), text.size(), wanted.data(), wanted.size());
    return found == nullptr ? std::string_view::npos : static_cast<const char*>(found) - text.data();
}

// Removes one CR at most, so a CR that belongs to the data before it survives.
std::string_view without_closing_cr(std::string_view text) {
    return text.substr(0, text.size() - (text.ends_with('\r') ? 1 : 0));
}

void add_header_line(std::vector<PartHeader>& headers, std::string_view line) {
    const size_t colon = line.find(':');
    // A line that begins with a blank, or has no colon, continues the header before it; with none
    // before it, the line is dropped. Finding a colon proves that the line is not empty, so
    // front() may be called.
    if (colon != std::string_view::npos && !ascii::is_space(line.front())) {
        const auto* const value = std::find_if_not(line.begin() + colon + 1, line.end(), ascii::is_space);
        headers.push_back({std::string(line.substr(0, colon)), std::string(value, line.end())});
    } else if (!headers.empty()) {
        headers.back().value += line;
    }
}

}  // namespace

// The closing line, "--", the boundary, "--" and CR LF, has boundary.size() + 6 bytes, so a
// boundary line of any length is read in one piece.
MultipartReader::MultipartReader(std::string_view boundary)
    : delimiter_(std::string("\n--").append(boundary)),
      longest_line_(std::max(block_size + 1, boundary.size() + 6)),
      buffer_(read_size + delimiter_.size()) {}

// Holds at least `count` bytes afterwards, unless the body has ended.
void MultipartReader::fill_to(size_t count) {
    while (held_.size() < count && !body_ended_) {
        // Moves the unread bytes to the front, which is why views handed out earlier become
        // invalid. The ranges may overlap.
        if (!held_.empty()) std::memmove(buffer_.data(), held_.data(), held_.size());
        // A body that broke off is treated like one that ended.
        const size_t arrived = kiv_post_read_block(std::span(buffer_).subspan(held_.size())).value_or(0);
        held_ = {buffer_.data(), held_.size() + arrived};
        body_ended_ = arrived == 0;
    }
}

// The bytes stay in the buffer, so the view holds until the next fill_to. Fewer come back when
// fewer are held.
std::string_view MultipartReader::take(size_t count) {
    const std::string_view taken = held_.substr(0, count);
    held_.remove_prefix(taken.size());
    return taken;
}

// An overlong line comes in pieces.
std::optional<std::string_view> MultipartReader::read_line() {
    fill_to(longest_line_);
    const size_t end = held_.substr(0, longest_line_).find('\n');
    if (end != std::string_view::npos) return without_closing_cr(take(end + 1).substr(0, end));
    // Too few bytes are held only when the body has ended, so a last line without a line end is
    // not reported.
    if (held_.size() < longest_line_) return std::nullopt;
    return take(longest_line_);
}

std::optional<std::vector<PartHeader>> MultipartReader::next_part() {
    // Lines come without their line ends, so the delimiter's '\n' is left out. The closing line
    // has two more dashes and never matches, so what follows it is skipped too.
    const std::string_view boundary_line = std::string_view(delimiter_).substr(1);
    std::optional<std::string_view> line = read_line();
    while (line && *line != boundary_line) line = read_line();
    if (!line) return std::nullopt;

    std::vector<PartHeader> headers;
    for (line = read_line(); line; line = read_line()) {
        if (line->empty()) return headers;
        add_header_line(headers, up_to_nul(*line));
    }
    // The body ended within the headers, so the part is given up.
    return std::nullopt;
}

std::string_view MultipartReader::read_block() {
    // Enough to see a delimiter whose CR would be the block's last byte.
    const size_t window = block_size + delimiter_.size();
    fill_to(window);
    const size_t end = find_bytes(held_.substr(0, window), delimiter_);
    // No delimiter starts within these bytes, so a full block, or what is left of the body, can go
    // out.
    if (end == std::string_view::npos) return take(block_size);
    // Only the bytes before the delimiter are taken. It stays at the front of `held_`, so further
    // calls give an empty block and finish_part can see it.
    return without_closing_cr(take(end));
}

bool MultipartReader::finish_part() {
    while (!read_block().empty()) {
    }
    return held_.starts_with(delimiter_);
}

}  // namespace kiv
