// Binary strings into arrays.
#include <bit>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/encodings/hex.h"
#include "ext/standard/encodings/pack_format.h"

namespace kiv {
namespace {

using Kind = PackCode::Kind;

// A longer name is cut to this many bytes, not refused.
constexpr size_t longest_name = 200;

// Joins the bytes into the low end of a 64-bit word, in the order the code asks for, and then
// reads that word as the code's type.
Value number_of(const PackCode& code, std::string_view bytes) {
    std::uint64_t bits = 0;
    for (size_t i = 0; i < code.size; ++i)
        bits |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << code.shift_of(i);
    if (code.kind == Kind::real && code.size == sizeof(double)) return std::bit_cast<double>(bits);
    if (code.kind == Kind::real) return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    // Moving the number to the top of the word and back copies its sign bit downwards. Two bytes
    // ff ff shift by 48 and give -1 for 's'; 'S' skips this and gives 65535.
    const size_t unused_bits = 64 - 8 * code.size;
    return code.is_signed ? Value(static_cast<std::int64_t>(bits << unused_bits) >> unused_bits)
                          : Value(bits);
}

String text_of(const PackItem& item, std::string_view bytes) {
    // Strips trailing padding, spaces for 'A' and NULs for the other. If nothing else is there,
    // the search gives npos, and npos + 1 wraps to 0, an empty string.
    if (item.code.kind == Kind::text) return bytes.substr(0, bytes.find_last_not_of(item.padding()) + 1);
    String digits = bytes_to_hex(bytes);
    if (item.letter == 'h') {
        const std::span<char> pairs = digits.writable();
        // There are two digits for each byte, so a pair is always complete. The byte 0x1f reads
        // "f1" here.
        for (size_t i = 0; i < pairs.size(); i += 2) std::swap(pairs[i], pairs[i + 1]);
    }
    return digits;
}

// Holds a position in the data that each item moves, so items must be read in the order of the
// format. The data is only viewed and must outlive this object.
class Unpacker {
public:
    explicit Unpacker(std::string_view data) : data_(data) {}

    // False when the data runs out.
    bool read(const PackItem& item, std::string_view name) {
        switch (item.code.kind) {
            case Kind::text:
            case Kind::hex: return read_text(item, name);
            case Kind::back: step_back(item); return true;
            case Kind::seek: seek(item); return true;
            case Kind::unknown: return true;
            default: return read_repeated(item, name);
        }
    }

    // Moves the array out, so it is the last call to make.
    Array take_result() { return std::move(result_); }

private:
    size_t left() const { return data_.size() - position_; }

    // On failure the position stays where it was.
    std::optional<std::string_view> take(const PackItem& item, size_t size) {
        if (size <= left()) return data_.substr(std::exchange(position_, position_ + size), size);
        vorn_report_error(Level::warning, "pack type %c: not enough input, need %zu, have %zu", item.letter,
                          size, left());
        return std::nullopt;
    }

    // An odd count of hexadecimal digits loses its last one.
    bool read_text(const PackItem& item, std::string_view name) {
        // A hex count is in digits, two to a byte, but "*" takes all the bytes left for either
        // kind.
        const size_t size = !item.count                   ? left()
                            : item.code.kind == Kind::hex ? *item.count / 2
                                                          : *item.count;
        const std::optional<std::string_view> bytes = take(item, size);
        if (bytes) result_.set(name, text_of(item, *bytes));
        return bytes.has_value();
    }

    bool read_repeated(const PackItem& item, std::string_view name) {
        // "*" takes as many whole numbers as fit: 7 bytes hold 3 numbers of 2, and the last byte
        // stays unread. The kinds that read() sends here all have a size above 0.
        const size_t count = item.count.value_or(left() / item.code.size);
        for (size_t number = 1; number <= count; ++number) {
            const std::optional<std::string_view> bytes = take(item, item.code.size);
            if (!bytes) return false;
            if (item.code.kind == Kind::gap) continue;
            String key = name;
            // A count of 1 uses the bare name; otherwise the keys are numbered from 1. "*" is
            // numbered even when it yields a single value.
            if (item.count != 1) append_decimal(key, static_cast<std::int64_t>(number));
            result_.set(key, number_of(item.code, *bytes));
        }
        return true;
    }

    // "*" goes back to the start. Too long a step warns and stops there too.
    void step_back(const PackItem& item) {
        const size_t count = item.count.value_or(position_);
        if (count > position_) warn_outside(item);
        position_ -= std::min(count, position_);
    }

    void seek(const PackItem& item) {
        // The very end of the data is a valid target. After a warning the position is unchanged.
        if (!item.count || *item.count > data_.size()) return warn_outside(item);
        position_ = *item.count;
    }

    static void warn_outside(const PackItem& item) {
        vorn_report_error(Level::warning, "pack type %c: outside of string", item.letter);
    }

    std::string_view data_;
    size_t position_ = 0;
    Array result_;
};

}  // namespace

void fn_unpack(Call& call) {
    if (!call.expect_args(2)) return;
    // Both strings are kept here because the loop and the unpacker work on views into them.
    const String format = call.string(0);
    const String data = call.string(1);
    Unpacker unpacker(data);
    for (std::string_view rest = format; !rest.empty();) {
        vorn_poll_interrupt();
        const PackItem item = take_pack_item(rest);
        // The name runs to the next slash or the end. "nlen/a3id" gives 'n' with the name "len",
        // then 'a' with count 3 and the name "id".
        const std::string_view name = rest.substr(0, rest.find('/'));
        // The last item has no slash after it, hence the limit.
        rest.remove_prefix(std::min(name.size() + 1, rest.size()));
        if (!unpacker.read(item, name.substr(0, longest_name))) return call.returns(false);
    }
    call.returns(unpacker.take_result());
}

}  // namespace kiv
