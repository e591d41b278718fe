// Between bytes and their codes.
#include "engine/module/parse_args.h"
#include "ext/standard/encodings/hex.h"
#include "ext/standard/strings/byte_tables.h"
#include "ext/standard/strings/functions.h"

namespace kiv {
namespace {

constexpr ByteMap rotation("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
                           "nopqrstuvwxyzabcdefghijklmNOPQRSTUVWXYZABCDEFGHIJKLM");

enum CountMode : Long { all_counts, used_counts, unused_counts, used_bytes, unused_bytes };

Value count_bytes(std::string_view text, CountMode mode) {
    std::array<Long, byte_values> counts{};
    for (const char byte : text) ++counts[code_of(byte)];

    const bool wants_used = mode == used_counts || mode == used_bytes;
    const bool wants_text = mode == used_bytes || mode == unused_bytes;
    Array table;
    String bytes;
    for (size_t code = 0; code < byte_values; ++code) {
        if (mode != all_counts && (counts[code] > 0) != wants_used) continue;
        if (wants_text) {
            bytes += static_cast<char>(code);
        } else {
            table.set(code, counts[code]);
        }
    }
    return wants_text ? Value(std::move(bytes)) : Value(std::move(table));
}

}  // namespace

void fn_ord(Call& call) {
    if (call.expect_args(1)) call.returns(code_of(call.string(0)[0]));
}

void fn_chr(Call& call) {
    if (call.expect_args(1)) call.returns(String::of_byte(static_cast<char>(call.integer(0))));
}

void fn_bin2hex(Call& call) {
    if (call.expect_args(1)) call.returns(bytes_to_hex(call.string(0)));
}

void fn_str_rot13(Call& call) {
    String text;
    if (vorn_parse_args(call, "s", text) != Status::ok) return;
    call.returns(kiv_translate_bytes(std::move(text), rotation));
}

void fn_count_chars(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String text = call.string(0);
    const Long mode = call.integer_or(1, all_counts);
    if (mode < all_counts || mode > unused_bytes) return call.fail("unknown mode");
    call.returns(count_bytes(text, static_cast<CountMode>(mode)));
}

}  // namespace kiv
