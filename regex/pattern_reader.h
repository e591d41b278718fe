// The part of a pattern that is yet to be parsed.
#pragma once

#include <string_view>

namespace kiv::regex {

class PatternReader {
public:
    explicit PatternReader(std::string_view pattern) : rest_(pattern) {}

    std::string_view rest() const { return rest_; }
    bool at_end() const { return rest_.empty(); }
    bool sees(std::string_view text) const { return rest_.starts_with(text); }

    bool sees_digit(std::size_t ahead = 0) const {
        return ahead < rest_.size() && rest_[ahead] >= '0' && rest_[ahead] <= '9';
    }

    bool will_see(std::string_view text) const { return rest_.find(text) != std::string_view::npos; }

    bool eat(std::string_view text) {
        const bool seen = sees(text);
        if (seen) rest_.remove_prefix(text.size());
        return seen;
    }

    // These two need that much to be left.
    char take() { return take(1).front(); }

    std::string_view take(std::size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return taken;
    }

private:
    std::string_view rest_;
};

}  // namespace kiv::regex
