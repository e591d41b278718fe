#include "ext/standard/formatting/scan_format.h"

#include <vector>

#include "engine/core/errors.h"
#include "engine/value/string.h"

namespace kiv {
namespace {

// Tallies how often each slot of the result is assigned. Its checks return the message for what is wrong.
class Assignments {
public:
    explicit Assignments(size_t variables) : variables_(variables), counts_(variables) {}

    size_t slots() const { return counts_.size(); }

    bool mixes_with(const ScanConversion& conversion) const {
        return !conversion.is_suppressed && (conversion.position ? in_order_ > 0 : has_positions_);
    }

    const char* add(const ScanConversion& conversion) {
        constexpr size_t most_positions = 255;
        if (conversion.is_suppressed) return nullptr;
        has_positions_ = conversion.position.has_value();
        const size_t position = has_positions_ ? *conversion.position : ++in_order_;
        if (has_positions_ && (position == 0 || position > (variables_ > 0 ? variables_ : most_positions))) {
            return "\"%n$\" argument index out of range";
        }
        if (variables_ > 0 && position > variables_)
            return "different numbers of variable names and field specifiers";
        counts_.resize(std::max(slots(), position));
        ++counts_[position - 1];
        return nullptr;
    }

    const char* check_counts() const {
        for (const std::uint32_t count : counts_) {
            if (count > 1) return "variable is assigned by multiple \"%n$\" conversion specifiers";
            if (count == 0 && variables_ > 0) return "variable is not assigned by any conversion specifiers";
        }
        return nullptr;
    }

private:
    size_t variables_;
    std::vector<std::uint32_t> counts_;
    size_t in_order_ = 0;
    bool has_positions_ = false;
};

std::optional<String> first_fault(FormatReader format, Assignments& assignments, const char* function_name) {
    constexpr std::string_view letters = "ndDioxXueEfgsc[";
    while (!format.at_end()) {
        if (format.take() != '%' || format.skip('%')) continue;
        const ScanConversion conversion = take_scan_conversion(format);
        if (assignments.mixes_with(conversion)) {
            return String::concat({"cannot mix \"%\" and \"%n$\" conversion specifiers in ", function_name});
        }
        if (const char* fault = assignments.add(conversion)) return fault;
        if (letters.find(conversion.letter) == std::string_view::npos) {
            return String::format("bad scan conversion character \"%.1s\"", &conversion.letter);
        }
        if (conversion.letter == '[' && conversion.set.empty()) return "unmatched [ in format string";
    }
    if (const char* fault = assignments.check_counts()) return fault;
    return std::nullopt;
}

}  // namespace

ScanConversion take_scan_conversion(FormatReader& format) {
    ScanConversion conversion;
    conversion.is_suppressed = format.skip('*');
    if (!conversion.is_suppressed) conversion.position = format.take_position();
    conversion.width = format.take_number().value_or(0);
    if (format.peek() == 'l' || format.peek() == 'L' || format.peek() == 'h') format.take();
    conversion.letter = format.take();
    if (conversion.letter == '[') {
        // The first member may be a "]".
        const size_t close = format.rest().find(']', format.peek() == '^' ? 2 : 1);
        if (close != std::string_view::npos) conversion.set = format.take(close + 1).substr(0, close);
    }
    return conversion;
}

std::optional<size_t> kiv_scan_validate(std::string_view format, size_t variables,
                                        const char* function_name) {
    Assignments assignments(variables);
    const std::optional<String> fault = first_fault(FormatReader(format), assignments, function_name);
    if (!fault) return assignments.slots();
    vorn_report_error(Level::warning, "%s", fault->c_str());
    return std::nullopt;
}

}  // namespace kiv
