// The matching loop, and the limits under which the library works.
#include "ext/pcre/search.h"

#include <algorithm>
#include <limits>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

constexpr size_t first_stack_size = size_t{32} << 10;
constexpr size_t standing_stack_size = size_t{1} << 20;
constexpr size_t most_backtracking_memory = size_t{512} << 20;

// The limit on steps stops runaway backtracking, and so has to leave room for a long subject.
constexpr size_t steps_for_any_subject = 10'000'000;
constexpr size_t steps_for_each_byte = 16;

// A stack is only address space until it is used. Without one, machine code takes a little of the native
// stack.
struct MatchContext {
    explicit MatchContext(size_t stack_size = standing_stack_size)
        : stack(pcre2_jit_stack_create(first_stack_size, stack_size, nullptr)) {
        pcre2_jit_stack_assign(settings.get(), nullptr, stack.get());
        pcre2_set_heap_limit(settings.get(), most_backtracking_memory >> 10);
    }

    PcreOwner<pcre2_jit_stack> stack;
    PcreOwner<pcre2_match_context> settings = pcre_owned(pcre2_match_context_create(nullptr));
};

ProcessLocal<MatchContext> standing_context;

// What the last search left behind, for the next to use.
RequestLocal<PcreOwner<pcre2_match_data>> spare_match_data;

PcreOwner<pcre2_match_data> match_data_for(const PcrePattern& pattern) {
    PcreOwner<pcre2_match_data> spare = std::move(*spare_match_data);
    if (spare && pcre2_get_ovector_count(spare.get()) >= pattern.group_count) return spare;
    return pcre_owned(pcre2_match_data_create(pattern.group_count, nullptr));
}

std::uint32_t step_limit(std::string_view subject) {
    return static_cast<std::uint32_t>(
        std::min<size_t>(steps_for_any_subject + steps_for_each_byte * subject.size(),
                         std::numeric_limits<std::uint32_t>::max()));
}

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

PcreSearch::PcreSearch(const PcrePattern& pattern, const String& subject)
    : pattern_(pattern),
      subject_(subject),
      data_(match_data_for(pattern)),
      offsets_(pcre2_get_ovector_pointer(data_.get())),
      needs_utf8_check_(pattern.is_utf8) {}

PcreSearch::~PcreSearch() {
    *spare_match_data = std::move(data_);
}

// After an empty match, a longer one at the same place comes first; failing that, one character is skipped.
bool PcreSearch::next() {
    vorn_poll_interrupt();
    int result = match(last_was_empty_ ? PCRE2_NOTEMPTY | PCRE2_ANCHORED : 0);
    if (result == PCRE2_ERROR_NOMATCH && last_was_empty_ && position_ < subject_.size()) {
        skip_character();
        result = match(0);
    }
    if (result == PCRE2_ERROR_NOMATCH) return false;
    // A "\K" in a group that an assertion calls can put the start anywhere, and the loop would never advance.
    if (result >= 0 && (start() < position_ || start() > end())) result = PCRE2_ERROR_BADSUBSPATTERN;
    if (result < 0) {
        failed_ = true;
        vorn_report_error(Level::warning, "Matching failed: %s", pcre_error_text(result).c_str());
        return false;
    }
    group_count_ = static_cast<size_t>(result);
    position_ = end();
    last_was_empty_ = start() == end();
    return true;
}

Array PcreSearch::groups() const {
    Array texts;
    texts.reserve(group_count_);
    for (size_t number = 0; number < group_count_; ++number) texts.append(group(number));
    return texts;
}

// A group that repeats very often outgrows the standing stack. It gets a large one for this match alone, and
// as a last resort the interpreter.
int PcreSearch::match(std::uint32_t options) {
    int result = run(options, *standing_context->settings);
    if (result != PCRE2_ERROR_JIT_STACKLIMIT) return result;
    result = run(options, *MatchContext(most_backtracking_memory).settings);
    if (result != PCRE2_ERROR_JIT_STACKLIMIT) return result;
    return run(options | PCRE2_NO_JIT, *standing_context->settings);
}

// The direct way into the machine code takes no options and checks nothing.
int PcreSearch::run(std::uint32_t options, pcre2_match_context& context) {
    const bool checks_utf8 = std::exchange(needs_utf8_check_, false);
    const bool goes_direct = pattern_.machine_code_size != 0 && options == 0 && !checks_utf8;
    pcre2_set_match_limit(&context, step_limit(subject_));
    return (goes_direct ? pcre2_jit_match : pcre2_match)(
        pattern_.code.get(), pcre_bytes(subject_), subject_.size(), position_,
        checks_utf8 ? options : options | PCRE2_NO_UTF_CHECK, data_.get(), &context);
}

void PcreSearch::skip_character() {
    do {
        ++position_;
    } while (pattern_.is_utf8 && position_ < subject_.size() && is_continuation_byte(subject_[position_]));
}

}  // namespace kiv
