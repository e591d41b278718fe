// Steps through the matches of a pattern in a subject.
#pragma once

#include "engine/value/value.h"
#include "ext/pcre/pattern.h"

namespace kiv {

// Each search has match data of its own, so script code that runs between two steps may start others. The
// pattern and the subject must outlive it.
class PcreSearch {
public:
    PcreSearch(const PcrePattern& pattern, const String& subject);
    PcreSearch(const PcreSearch&) = delete;
    PcreSearch& operator=(const PcreSearch&) = delete;
    ~PcreSearch();

    // False when there is no further match, or after a warning that the library gave up.
    bool next();

    // A caller must not take this for "no match": a filter would let its text through.
    bool failed() const { return failed_; }

    size_t start() const { return offsets_[0]; }
    size_t end() const { return offsets_[1]; }

    // From the whole match up to the highest group that took part.
    size_t group_count() const { return group_count_; }
    Array groups() const;

    // Empty for a group that took no part or does not exist.
    std::string_view group(size_t number) const {
        if (number >= group_count_ || offsets_[2 * number] == PCRE2_UNSET) return {};
        return subject_.substr(offsets_[2 * number], offsets_[2 * number + 1] - offsets_[2 * number]);
    }

private:
    int match(std::uint32_t options);
    int search_in_windows(std::uint32_t options);
    int run(std::uint32_t options, size_t from, size_t last_start, std::uint32_t steps_at_each_start);
    int call_library(std::uint32_t options, size_t from, pcre2_match_context& context);
    size_t character_after(size_t position) const;

    const PcrePattern& pattern_;
    std::string_view subject_;
    PcreOwner<pcre2_match_data> data_;
    const size_t* offsets_;
    size_t group_count_ = 0;
    size_t position_ = 0;
    size_t window_;  // the start positions that the next call into the library may try
    bool needs_utf8_check_;
    bool last_was_empty_ = false;
    bool failed_ = false;
};

}  // namespace kiv
