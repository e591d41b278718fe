#include "engine/value/key.h"

#include <charconv>

#include "engine/value/number_text.h"

namespace kiv {

std::optional<Long> index_of_digits(std::string_view text) {
    constexpr size_t most_digits = 10;
    if (text.size() > most_digits || (text.front() == '0' && text.size() > 1)) return std::nullopt;
    Long index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || end != text.data() + text.size() || index == long_max) return std::nullopt;
    return index;
}

String Key::to_string() const {
    return is_index() ? long_to_text(index()) : text();
}

}  // namespace kiv
