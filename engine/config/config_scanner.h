// The tokens of a configuration file.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace kiv {

struct ConfigToken {
    enum class Kind { end_of_file, end_of_line, section, word, literal, punctuation, ignored };

    Kind kind = Kind::end_of_file;
    std::string_view text;  // a literal is a quoted string, or what a word such as "on" stands for

    bool is(char punctuation) const { return kind == Kind::punctuation && text.front() == punctuation; }
};

class ConfigScanner {
public:
    explicit ConfigScanner(std::string_view source) : rest_(source) {}

    ConfigToken next();

    // Counts the line breaks of the last token too.
    Long line() const { return line_; }

private:
    std::string_view rest_;
    Long line_ = 1;
};

}  // namespace kiv
