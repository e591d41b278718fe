// Values into binary strings. Scripts see the three passes in the order of their warnings.
#include <bit>
#include <vector>

#include "engine/module/call.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/encodings/pack_format.h"

namespace kiv {
namespace {

using Kind = PackCode::Kind;

void warn(const PackItem& item, const char* problem) {
    vorn_report_error(Level::warning, "pack type %c: %s", item.letter, problem);
}

// Settles the count and says how many values the item takes; none after a warning.
std::optional<size_t> resolve_item(PackItem& item, Call& call, size_t next_value) {
    // Value 0 is the format, so next_value starts at 1. The subtraction cannot wrap, because no
    // item is allowed to take more values than are left.
    const size_t values_left = call.count() - next_value;
    const char* problem = "unknown format code";
    switch (item.code.kind) {
        case Kind::gap:
        case Kind::back:
        case Kind::seek:
            if (!item.count) warn(item, "'*' ignored");
            item.count = item.count.value_or(1);
            return 0;
        case Kind::text:
        case Kind::hex:
            problem = "not enough arguments";
            if (values_left == 0) break;
            // For text and hex the count is a length within one value, so "*" means the whole
            // string.
            if (!item.count) item.count = call.string(next_value).size();
            return 1;
        case Kind::integer:
        case Kind::real:
            problem = "too few arguments";
            // For numbers the count is a number of values. "*" takes the rest, and with none left
            // it becomes 0 and packs nothing, without a warning.
            item.count = item.count.value_or(values_left);
            if (*item.count > values_left) break;
            return item.count;
        case Kind::unknown: break;
    }
    warn(item, problem);
    return std::nullopt;
}

// Reads the whole format before anything is packed. Each item is settled in place, so the later
// passes may dereference its count unchecked. Nothing is returned once an item fails, while
// surplus values only bring a warning.
std::optional<std::vector<PackItem>> parse_format(std::string_view format, Call& call) {
    std::vector<PackItem> items;
    size_t next_value = 1;
    while (!format.empty()) {
        const std::optional<size_t> taken =
            resolve_item(items.emplace_back(take_pack_item(format)), call, next_value);
        if (!taken) return std::nullopt;
        next_value += *taken;
    }
    if (call.has(next_value))
        vorn_report_error(Level::warning, "pack %zu arguments unused", call.count() - next_value);
    return items;
}

// Walks the items with a position alone, so its warnings come before any value is packed. For
// "a3X5" the position reaches 3, the step of 5 warns, and the position stops at 0.
void check_backward_steps(std::span<const PackItem> items) {
    size_t position = 0;
    for (const PackItem& item : items) {
        const size_t count = *item.count;
        switch (item.code.kind) {
            case Kind::text: position += count; break;
            // Two digits share a byte and an odd one still needs its own: 5 digits take 3 bytes.
            case Kind::hex: position += (count + 1) / 2; break;
            case Kind::seek: position = count; break;
            case Kind::back:
                if (count > position) warn(item, "outside of string");
                position -= std::min(count, position);
                break;
            default: position += count * item.code.size; break;
        }
    }
}

// Brings the string to exactly this length, cutting or padding its end. Cutting comes first, so
// the difference below cannot wrap.
void resize(String& packed, size_t length, char padding) {
    packed.truncate(length);
    packed.append(length - packed.size(), padding);
}

void pack_text(String& packed, const PackItem& item, std::string_view text) {
    // The end is fixed before the text is added, since appending moves packed.size(). "A5" with
    // "abc" then gets two spaces, and "a2" keeps just "ab".
    const size_t end = checked_sum(packed.size(), *item.count);
    packed += text.substr(0, *item.count);
    resize(packed, end, item.padding());
}

// A new zero byte is added at every even digit and the digits are merged into it. An illegal digit
// therefore still holds its place as zero, and an odd count leaves half of the last byte zero.
void pack_hex(String& packed, const PackItem& item, std::string_view digits) {
    if (*item.count > digits.size()) warn(item, "not enough characters in string");
    digits = digits.substr(0, *item.count);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i % 2 == 0) packed += '\0';
        if (ascii::is_hex_digit(digits[i])) {
            // The first digit of a pair is the high half for 'H' and the low half for 'h': "1f"
            // becomes 0x1f or 0xf1.
            const bool is_high = (i % 2 == 0) == (item.letter == 'H');
            packed.writable().back() |= static_cast<char>(ascii::digit_value(digits[i]) << (is_high ? 4 : 0));
        } else {
            vorn_report_error(Level::warning, "pack type %c: illegal hex digit %c", item.letter, digits[i]);
        }
    }
}

// Gives the value's bit pattern, from which the caller picks as many bytes as the code has.
// Integers keep their low 32 bits, so 300 packed as 'C' is 0x12c cut to 0x2c.
std::uint64_t bits_of(const PackCode& code, Call& call, size_t position) {
    if (code.kind == Kind::integer) return static_cast<std::uint32_t>(call.integer(position));
    if (code.size == sizeof(float))
        return std::bit_cast<std::uint32_t>(static_cast<float>(call.real(position)));
    return std::bit_cast<std::uint64_t>(call.real(position));
}

// The position is always the end of the string: what a backward step passes over is lost.
String pack_values(std::span<const PackItem> items, Call& call) {
    String packed;
    size_t next_value = 1;
    for (const PackItem& item : items) {
        const size_t count = *item.count;
        switch (item.code.kind) {
            case Kind::text: pack_text(packed, item, call.string(next_value++)); break;
            case Kind::hex: pack_hex(packed, item, call.string(next_value++)); break;
            case Kind::gap: packed.append(count, '\0'); break;
            case Kind::back: packed.truncate(packed.size() - std::min(count, packed.size())); break;
            case Kind::seek: resize(packed, count, '\0'); break;
            // Only integers and reals get here, as parse_format() has refused unknown letters.
            default:
                for (size_t repetition = 0; repetition < count; ++repetition) {
                    const std::uint64_t bits = bits_of(item.code, call, next_value++);
                    // 258 is 0x0102: 'n' shifts by 8 and then 0 and writes 01 02, while 'v' writes
                    // 02 01.
                    for (size_t i = 0; i < item.code.size; ++i)
                        packed += static_cast<char>(bits >> item.code.shift_of(i));
                }
        }
    }
    return packed;
}

}  // namespace

void fn_pack(Call& call) {
    if (!call.expect_at_least(1)) return;
    const std::optional<std::vector<PackItem>> items = parse_format(call.string(0), call);
    if (!items) return call.returns(false);
    check_backward_steps(*items);
    call.returns(pack_values(*items, call));
}

}  // namespace kiv
