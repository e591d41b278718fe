// The keys of tables: an integer (an "index") or a text.
//
// A text of decimal digits without a sign or a leading zero, below 2147483647, is that integer. The rule
// holds for every table, those of variables and properties included, and is applied when a key is made.
#pragma once

#include <optional>

#include "engine/core/ascii.h"
#include "engine/value/string.h"

namespace kiv {

class Key;

std::optional<Long> index_of_digits(std::string_view text);

// A key to look for. It borrows its text, so it is for parameters only.
class KeyView {
public:
    template <std::integral Integer>
    KeyView(Integer index) : hash_(static_cast<std::uint32_t>(index)) {}

    KeyView(std::string_view text) {
        if (!take_as_index(text)) take_as_text(text.empty() ? "" : text, hash_bytes(text), nullptr);
    }

    KeyView(const char* text) : KeyView(std::string_view(text)) {}
    KeyView(const std::string& text) : KeyView(std::string_view(text)) {}

    KeyView(const String& text) : KeyView(*text.buffer_) {}

    // The text of a string Value, whose buffer keeps the hash once it is worked out.
    explicit KeyView(StringBuffer& text) {
        if (!take_as_index(text.view())) take_as_text(text.view(), text.hash_code(), &text);
    }

    KeyView(const Key& key);

    bool is_index() const { return text_ == nullptr; }
    Long index() const { return static_cast<Long>(hash_); }
    std::string_view text() const { return {text_, length_}; }

    // The index itself, or the hash of the text.
    std::uint32_t hash() const { return hash_; }

private:
    friend class Key;

    bool take_as_index(std::string_view text) {
        if (text.empty() || !ascii::is_digit(text.front())) return false;
        const std::optional<Long> number = index_of_digits(text);
        hash_ = static_cast<std::uint32_t>(number.value_or(0));
        return number.has_value();
    }

    void take_as_text(std::string_view text, std::uint32_t hash, StringBuffer* buffer) {
        text_ = text.data();
        length_ = static_cast<std::uint32_t>(text.size());
        hash_ = hash;
        buffer_ = buffer;
    }

    const char* text_ = nullptr;
    StringBuffer* buffer_ = nullptr;  // when there is one, a stored key shares it
    std::uint32_t length_ = 0;
    std::uint32_t hash_ = 0;
};

// A key that owns its text and knows its hash.
class Key {
public:
    Key() = default;

    explicit Key(KeyView key) : hash_(key.hash_) {
        if (key.is_index()) return;
        buffer_ = key.buffer_ != nullptr ? key.buffer_->retained() : String(key.text()).take_buffer();
    }

    Key(const Key& other)
        : buffer_(other.is_index() ? nullptr : other.buffer_->retained()), hash_(other.hash_) {}
    Key(Key&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)), hash_(other.hash_) {}

    ~Key() {
        if (buffer_ != nullptr) buffer_->release();
    }

    Key& operator=(Key other) noexcept {
        std::swap(buffer_, other.buffer_);
        hash_ = other.hash_;
        return *this;
    }

    bool is_index() const { return buffer_ == nullptr; }
    Long index() const { return static_cast<Long>(hash_); }
    std::uint32_t hash() const { return hash_; }

    // These two are for text keys. A NUL follows the view.
    std::string_view view() const { return buffer_->view(); }
    String text() const { return String::adopt(buffer_->retained()); }

    // The text, or the index in decimal.
    String to_string() const;

    bool has_buffer(const StringBuffer& buffer) const { return buffer_ == &buffer; }

    // The same index, or a text in the same buffer.
    bool is_same(const Key& other) const { return buffer_ == other.buffer_ && hash_ == other.hash_; }

    bool matches(KeyView other) const {
        if (hash_ != other.hash_) return false;
        if (other.is_index()) return is_index();
        return !is_index() && (buffer_ == other.buffer_ || view() == other.text());
    }

    // matches() for a key that is a text, comparing a short one in place.
    [[gnu::always_inline]] bool matches_text(KeyView text) const {
        return hash_ == text.hash_ && !is_index() &&
               (buffer_ == text.buffer_ || same_bytes(view(), text.text()));
    }

private:
    friend class KeyView;

    StringBuffer* buffer_ = nullptr;
    std::uint32_t hash_ = 0;
};

inline KeyView::KeyView(const Key& key) : hash_(key.hash_) {
    if (!key.is_index()) take_as_text(key.view(), key.hash_, key.buffer_);
}

}  // namespace kiv
