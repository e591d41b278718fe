// Splits a multipart body into parts as it arrives, in constant memory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct PartHeader {
    std::string name;
    std::string value;
};

class MultipartReader {
public:
    // Scripts can see this size: upload limits are tested once for each block.
    static constexpr std::size_t block_size = 5119;

    explicit MultipartReader(std::string_view boundary);

    // Skips to the next part and gives its headers. None at the end of the body.
    std::optional<std::vector<PartHeader>> next_part();

    // The part's next block, which is full unless it is the last; empty after that. Valid until the next
    // call.
    std::string_view read_block();

    // Skips what is left of the part. False when the body ended before a boundary closed it.
    bool finish_part();

private:
    void fill_to(std::size_t count);
    std::optional<std::string_view> read_line();
    std::string_view take(std::size_t count);

    std::string delimiter_;  // "\n--" and the boundary
    std::size_t longest_line_;
    std::vector<char> buffer_;
    std::string_view held_;  // within buffer_
    bool body_ended_ = false;
};

}  // namespace kiv
