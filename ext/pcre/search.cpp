// The matching loop, and the limits under which the library works.
#include "ext/pcre/search.h"

#include <algorithm>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/unit_state.h"

namespace kiv {
namespace {

constexpr size_t first_stack_size = size_t{32} << 10;
constexpr size_t standing_stack_size = size_t{1} << 20;
constexpr size_t most_backtracking_memory = size_t{512} << 20;

// The limit on steps at one start stops runaway backtracking, and so has to leave room for a long subject.
constexpr size_t steps_for_any_subject = 10'000'000;
constexpr size_t steps_for_each_byte = 16;

// At most about half a second of the interpreter's work, and far less of machine code's. It also bounds the
// steps at one start, which therefore grow with the subject only up to 625 KB.
constexpr size_t steps_for_one_call = 20'000'000;
constexpr size_t first_window = 4096;

// A stack is only address space until it is used. Without one, machine code takes a little of the native
// stack. A group that repeats very often outgrows it, and the interpreter, bounded by the heap limit, takes
// over.
struct MatchContext {
    MatchContext() : stack(pcre2_jit_stack_create(first_stack_size, standing_stack_size, nullptr)) {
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

std::uint32_t steps_at_each_start(std::string_view subject) {
    return static_cast<std::uint32_t>(
        std::min(steps_for_any_subject + steps_for_each_byte * subject.size(), steps_for_one_call));
}

int stop_when_interrupted(pcre2_callout_block* /*where*/, void* /*data*/) {
    return vorn_interrupt_requested != 0 ? PCRE2_ERROR_CALLOUT : 0;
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
      window_(first_window),
      needs_utf8_check_(pattern.is_utf8) {}

PcreSearch::~PcreSearch() {
    *spare_match_data = std::move(data_);
}

// After an empty match, a longer one at the same place comes first; failing that, one character is skipped.
bool PcreSearch::next() {
    vorn_poll_interrupt();
    int result = match(last_was_empty_ ? PCRE2_NOTEMPTY | PCRE2_ANCHORED : 0);
    if (result == PCRE2_ERROR_NOMATCH && last_was_empty_ && position_ < subject_.size()) {
        position_ = character_after(position_);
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

// An anchored search has a single start. A pattern that windows would misread is searched in one call, which
// only the limit at each start bounds.
int PcreSearch::match(std::uint32_t options) {
    if (pattern_.searches_in_windows && (options & PCRE2_ANCHORED) == 0) return search_in_windows(options);
    return run(options, position_, PCRE2_UNSET, steps_at_each_start(subject_));
}

// No call into the library may run for long, because only between calls can the server's time-out end the
// search. The limit on steps counts afresh at each start position, so a call that tries `window_` of them
// with at most steps_for_one_call / window_ steps at each takes at most steps_for_one_call steps in all. A
// step is a point of backtracking, and what lies between two may still read much of the subject, as the
// comparison with a long back-reference does; this bounds only the steps.
//
// That finds what one call over all the starts would: a window that ends in a match or in none has stayed
// within the steps allowed at each start, and the library treats each start alike (see the pattern's
// `searches_in_windows`). A window that runs out of steps is tried again in halves, which allow twice the
// steps, down to a single start with the whole limit. As long as windows succeed they grow, so that a search
// through a long subject makes few calls.
int PcreSearch::search_in_windows(std::uint32_t options) {
    const size_t steps_at_most = steps_at_each_start(subject_);
    size_t from = position_;
    for (;;) {
        vorn_poll_interrupt();
        const size_t starts = std::min(window_, subject_.size() - from + 1);
        const size_t steps = std::min(steps_at_most, steps_for_one_call / starts);
        const size_t last_start = from + starts - 1;
        const int result = run(options, from, last_start, static_cast<std::uint32_t>(steps));
        if (result == PCRE2_ERROR_MATCHLIMIT && steps < steps_at_most) {
            window_ = std::max<size_t>(starts / 2, 1);
            continue;
        }
        if (result != PCRE2_ERROR_NOMATCH || last_start == subject_.size()) return result;
        window_ = std::min(2 * starts, steps_for_one_call);
        from = character_after(last_start);
    }
}

// Machine code that has run out of stack hands the same call to the interpreter.
int PcreSearch::run(std::uint32_t options, size_t from, size_t last_start,
                    std::uint32_t steps_at_each_start) {
    pcre2_match_context& context = *standing_context->settings;
    pcre2_set_match_limit(&context, steps_at_each_start);
    pcre2_set_offset_limit(&context, last_start);
    pcre2_set_callout(&context, pattern_.polls_in_callouts ? stop_when_interrupted : nullptr, nullptr);
    int result = call_library(options, from, context);
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) result = call_library(options | PCRE2_NO_JIT, from, context);
    if (result == PCRE2_ERROR_CALLOUT) vorn_poll_interrupt();
    return result;
}

// The direct way into the machine code takes no options and checks nothing.
int PcreSearch::call_library(std::uint32_t options, size_t from, pcre2_match_context& context) {
    const bool checks_utf8 = std::exchange(needs_utf8_check_, false);
    const bool goes_direct = pattern_.machine_code_size != 0 && options == 0 && !checks_utf8;
    return (goes_direct ? pcre2_jit_match : pcre2_match)(
        pattern_.code.get(), pcre_bytes(subject_), subject_.size(), from,
        checks_utf8 ? options : options | PCRE2_NO_UTF_CHECK, data_.get(), &context);
}

size_t PcreSearch::character_after(size_t position) const {
    do {
        ++position;
    } while (pattern_.is_utf8 && position < subject_.size() && is_continuation_byte(subject_[position]));
    return position;
}

}  // namespace kiv
