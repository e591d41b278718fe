// The script's string: counted, copy-on-write bytes in request memory.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/sizes.h"
#include "engine/value/hash.h"

namespace kiv {

// The header of a string's block. The bytes follow it, and a NUL follows them.
struct StringBuffer {
    std::uint32_t holders;
    std::uint32_t length;
    std::uint32_t capacity;  // 0 marks a static buffer, whose count of holders means nothing
    std::uint32_t hash;      // 0 until it is asked for

    char* bytes() { return reinterpret_cast<char*>(this) + sizeof(StringBuffer); }
    const char* bytes() const { return reinterpret_cast<const char*>(this) + sizeof(StringBuffer); }
    std::string_view view() const { return {bytes(), length}; }

    std::uint32_t hash_code() {
        if (hash == 0) hash = hash_bytes(view());
        return hash;
    }

    StringBuffer* retained() {
        ++holders;
        return this;
    }

    void release() noexcept {
        if (--holders == 0) destroy();
    }

private:
    void destroy() noexcept;
};

struct StaticStringBuffer {
    StringBuffer header;
    std::array<char, 2> text;
};

// A name that the system stores as a key in every request, in memory of the process that never reaches the
// allocator: a table keeps it without a copy, and its hash is worked out once. As for every static buffer,
// a String that would change it copies it first.
template <size_t Capacity>
struct StaticText {
    template <size_t Size>
    consteval StaticText(const char (&literal)[Size])
        : header{.length = static_cast<std::uint32_t>(Size - 1)} {
        static_assert(Size - 1 <= Capacity, "the name must fit");
        std::copy_n(literal, Size - 1, text.begin());
    }

    std::string_view view() const { return header.view(); }

    StringBuffer header;
    std::array<char, Capacity + 1> text{};  // with the NUL that follows every string's bytes
};

static_assert(offsetof(StaticText<8>, text) == sizeof(StringBuffer), "the bytes must follow the header");

// Equality of two texts. Keys are mostly a few bytes long, which a call of memcmp takes longer to set out for
// than to compare: two words that may overlap cover each length up to twice their size.
inline bool same_bytes(std::string_view a, std::string_view b) {
    const size_t count = a.size();
    if (count != b.size()) return false;
    const auto differ = [&]<class Word>(Word, size_t at) {
        Word word_of_a;
        Word word_of_b;
        std::memcpy(&word_of_a, a.data() + at, sizeof(Word));
        std::memcpy(&word_of_b, b.data() + at, sizeof(Word));
        return word_of_a ^ word_of_b;
    };
    if (count >= 8) {
        if (count > 16) return std::memcmp(a.data(), b.data(), count) == 0;
        return (differ(std::uint64_t(), 0) | differ(std::uint64_t(), count - 8)) == 0;
    }
    if (count >= 4) return (differ(std::uint32_t(), 0) | differ(std::uint32_t(), count - 4)) == 0;
    return count == 0 || (a[0] == b[0] && a[count / 2] == b[count / 2] && a[count - 1] == b[count - 1]);
}

// Copies a text; short ones, as keys and the pieces of texts mostly are, in place for the same reason.
inline void copy_bytes(char* to, std::string_view from) {
    const size_t count = from.size();
    const auto copy_two = [&]<class Word>(Word first, Word last) {
        std::memcpy(&first, from.data(), sizeof(Word));
        std::memcpy(&last, from.data() + count - sizeof(Word), sizeof(Word));
        std::memcpy(to, &first, sizeof(Word));
        std::memcpy(to + count - sizeof(Word), &last, sizeof(Word));
    };
    if (count >= 8) {
        if (count > 16) return static_cast<void>(std::memcpy(to, from.data(), count));
        copy_two(std::uint64_t(), std::uint64_t());
    } else if (count >= 4) {
        copy_two(std::uint32_t(), std::uint32_t());
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

extern StaticStringBuffer vorn_empty_string;
extern std::array<StaticStringBuffer, 256> one_byte_strings;

// Copying takes constant time and appending amortised constant time, so this is also the string builder.
// Growing past max_size is a fatal error.
class String {
public:
    String() = default;
    String(std::string_view bytes);
    String(const char* text) : String(std::string_view(text)) {}
    String(const std::string& bytes) : String(std::string_view(bytes)) {}
    String(std::nullptr_t) = delete;

    String(const String& other) : buffer_(other.buffer_->retained()) {}
    String(String&& other) noexcept : buffer_(other.take_buffer()) {}
    ~String() { buffer_->release(); }

    String& operator=(String other) noexcept {
        std::swap(buffer_, other.buffer_);
        return *this;
    }

    static String of_byte(char byte) {
        return adopt(&one_byte_strings[static_cast<unsigned char>(byte)].header);
    }

    // For the caller to fill through writable().
    static String uninitialized(size_t length);

    // The fatal error that growing a string to `length` would give, for a caller that must fail before it
    // changes anything.
    static void check_length(size_t length);

    static String concat(std::initializer_list<std::string_view> pieces);

    // For messages. Floating conversions would follow the script's locale; see number_text.h for those.
    [[gnu::format(printf, 1, 2)]] static String format(const char* format, ...);
    [[gnu::format(printf, 1, 0)]] static String vformat(const char* format, va_list arguments);

    size_t size() const { return buffer_->length; }
    bool empty() const { return size() == 0; }
    const char* data() const { return buffer_->bytes(); }
    const char* c_str() const { return data(); }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size(); }
    char back() const { return data()[size() - 1]; }

    // Position size() holds the NUL.
    char operator[](size_t position) const { return data()[position]; }

    std::string_view view() const { return buffer_->view(); }
    operator std::string_view() const { return view(); }

    // The text as C would see it.
    std::string_view up_to_nul() const { return c_str(); }

    // Clips the range to the text. The whole text is shared, not copied.
    String substr(size_t start, size_t length = std::string_view::npos) const;

    std::uint32_t hash() const { return buffer_->hash_code(); }

    friend bool operator==(const String& a, std::string_view b) { return a.view() == b; }

    // The bytes, no longer shared with any other String. Valid until this one is next copied or changed.
    std::span<char> writable() {
        if (!empty()) prepare_to_write(size());
        return {buffer_->bytes(), size()};
    }

    // `bytes` may lie within this very string.
    String& append(std::string_view bytes) {
        if (!can_write_in_place(size() + bytes.size())) return append_to_new_buffer(bytes);
        bytes.copy(buffer_->bytes() + size(), bytes.size());
        set_length(size() + bytes.size());
        return *this;
    }

    String& append(size_t count, char byte);

    void push_back(char byte) {
        const size_t length = size();
        prepare_to_write(length + 1);
        buffer_->bytes()[length] = byte;
        set_length(length + 1);
    }

    String& operator+=(std::string_view bytes) { return append(bytes); }

    String& operator+=(char byte) {
        push_back(byte);
        return *this;
    }

    // Lengthens the string by `count` bytes for the caller to fill.
    std::span<char> extend(size_t count);

    void reserve(size_t capacity);

    // Shortens the string; a greater length changes nothing.
    void truncate(size_t length);

    // Replaces the text by `head` and `tail` joined, in this string's own buffer, if it holds them without
    // standing mostly empty; else changes nothing and says so. Neither piece may lie within this string.
    bool rejoin_in_place(std::string_view head, std::string_view tail) {
        const size_t length = head.size() + tail.size();
        if (!can_write_in_place(length) || length < buffer_->capacity / 4) return false;
        copy_bytes(buffer_->bytes(), head);
        copy_bytes(buffer_->bytes() + head.size(), tail);
        set_length(length);
        return true;
    }

private:
    friend class Key;
    friend class KeyView;
    friend class Value;

    static String adopt(StringBuffer* buffer) {
        String text;
        text.buffer_ = buffer;
        return text;
    }

    StringBuffer* take_buffer() { return std::exchange(buffer_, &vorn_empty_string.header); }

    // A static buffer never qualifies, not even for a length of 0.
    bool can_write_in_place(size_t length) const {
        return buffer_->holders == 1 && length - 1 < buffer_->capacity;
    }

    void prepare_to_write(size_t length) {
        if (!can_write_in_place(length)) move_to_own_buffer(length);
        buffer_->hash = 0;
    }

    void set_length(size_t length) {
        buffer_->length = static_cast<std::uint32_t>(length);
        buffer_->hash = 0;
        buffer_->bytes()[length] = '\0';
    }

    void move_to_own_buffer(size_t capacity);
    String& append_to_new_buffer(std::string_view bytes);

    StringBuffer* buffer_ = &vorn_empty_string.header;
};

// Folds A to Z only, as the names of functions, classes and constants are folded.
String vorn_lowercase_bytes(String text);

}  // namespace kiv
