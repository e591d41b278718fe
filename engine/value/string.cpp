#include "engine/value/string.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine/core/ascii.h"
#include "engine/core/memory.h"

namespace kiv {
namespace {

constexpr size_t overhead = sizeof(StringBuffer) + 1;
constexpr size_t largest_capacity = max_size / block_alignment * block_alignment - overhead;

constexpr std::array<StaticStringBuffer, 256> make_one_byte_strings() {
    std::array<StaticStringBuffer, 256> buffers{};
    for (size_t byte = 0; byte < buffers.size(); ++byte) {
        buffers[byte] = {{.length = 1}, {static_cast<char>(byte), '\0'}};
    }
    return buffers;
}

// The allocator rounds sizes up anyway, so the string may as well use the slack.
size_t rounded_capacity(size_t length) {
    if (length > largest_capacity) report_size_overflow();
    return (length + overhead + block_alignment - 1) / block_alignment * block_alignment - overhead;
}

StringBuffer* allocate_buffer(size_t length) {
    const size_t capacity = rounded_capacity(length);
    return ::new (emalloc(capacity + overhead))
        StringBuffer{.holders = 1, .capacity = static_cast<std::uint32_t>(capacity)};
}

}  // namespace

constinit StaticStringBuffer vorn_empty_string{};
constinit std::array<StaticStringBuffer, 256> one_byte_strings = make_one_byte_strings();

void StringBuffer::destroy() noexcept {
    if (capacity != 0) efree(this, capacity + overhead);
}

String::String(std::string_view bytes) {
    if (bytes.size() == 1) {
        buffer_ = of_byte(bytes.front()).take_buffer();
    } else if (!bytes.empty()) {
        buffer_ = allocate_buffer(bytes.size());
        bytes.copy(buffer_->bytes(), bytes.size());
        set_length(bytes.size());
    }
}

String String::uninitialized(size_t length) {
    if (length == 0) return {};
    String text = adopt(allocate_buffer(length));
    text.set_length(length);
    return text;
}

void String::check_length(size_t length) {
    if (length > largest_capacity) report_size_overflow();
}

String String::concat(std::initializer_list<std::string_view> pieces) {
    size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    String text = uninitialized(length);
    char* next = text.buffer_->bytes();
    for (const std::string_view piece : pieces) next += piece.copy(next, piece.size());
    return text;
}

String String::format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    String text = vformat(format, arguments);
    va_end(arguments);
    return text;
}

String String::vformat(const char* format, va_list arguments) {
    std::array<char, 256> attempt;
    va_list copy;
    va_copy(copy, arguments);
    const int written = std::vsnprintf(attempt.data(), attempt.size(), format, copy);
    va_end(copy);
    if (written < 0) report_size_overflow();

    const auto length = static_cast<size_t>(written);
    if (length < attempt.size()) return std::string_view(attempt.data(), length);
    String text = uninitialized(length);
    std::vsnprintf(text.buffer_->bytes(), length + 1, format, arguments);
    return text;
}

String String::substr(size_t start, size_t length) const {
    if (start == 0 && length >= size()) return *this;
    return view().substr(std::min(start, size()), length);
}

String& String::append(size_t count, char byte) {
    std::ranges::fill(extend(count), byte);
    return *this;
}

std::span<char> String::extend(size_t count) {
    if (count == 0) return {};
    const size_t old_length = size();
    prepare_to_write(checked_sum(old_length, count));
    set_length(old_length + count);
    return {buffer_->bytes() + old_length, count};
}

void String::reserve(size_t capacity) {
    if (capacity > size()) prepare_to_write(capacity);
}

void String::truncate(size_t length) {
    if (length >= size()) return;
    // A buffer that would stand mostly empty is given back.
    if (can_write_in_place(length) && length >= buffer_->capacity / 4) return set_length(length);
    *this = view().substr(0, length);
}

// Growth is geometric, which makes a run of appends linear.
void String::move_to_own_buffer(size_t capacity) {
    const size_t length = size();
    if (capacity > length) capacity = std::max(capacity, std::min(length + length / 2, largest_capacity));

    if (buffer_->holders == 1 && buffer_->capacity != 0) {
        capacity = rounded_capacity(capacity);
        buffer_ =
            static_cast<StringBuffer*>(erealloc(buffer_, buffer_->capacity + overhead, capacity + overhead));
        buffer_->capacity = static_cast<std::uint32_t>(capacity);
        return;
    }
    const String old = adopt(std::exchange(buffer_, allocate_buffer(capacity)));
    old.view().copy(buffer_->bytes(), length);
    set_length(length);
}

String& String::append_to_new_buffer(std::string_view bytes) {
    // A second holder keeps the old buffer where it is while bytes of it are read.
    const bool is_own_text = !std::less()(bytes.data(), begin()) && std::less()(bytes.data(), end());
    const String source = is_own_text ? *this : String();
    const std::span<char> room = extend(bytes.size());
    bytes.copy(room.data(), room.size());
    return *this;
}

String vorn_lowercase_bytes(String text) {
    if (std::ranges::any_of(text, ascii::is_upper)) {
        for (char& byte : text.writable()) byte = ascii::to_lower(byte);
    }
    return text;
}

}  // namespace kiv
