// Collecting the names and contents of the meta tags in the head of an HTML document.
#include <algorithm>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/stream_calls.h"
#include "ext/standard/strings/letter_case.h"

namespace kiv {
namespace {

constexpr size_t longest_token = 8192;

enum class MetaToken { end, open_tag, close_tag, slash, equals, identifier, string, other };

class MetaTagReader {
public:
    explicit MetaTagReader(Stream& stream) : stream_(stream) {}

    // A blank is a token, but the other white space that separates attributes is not.
    MetaToken next_token() {
        while (true) {
            vorn_poll_interrupt();
            switch (const char byte = next_byte()) {
                case '\0': return MetaToken::end;
                case '\n':
                case '\r':
                case '\t': continue;
                case '<': return MetaToken::open_tag;
                case '>': return MetaToken::close_tag;
                case '/': return MetaToken::slash;
                case '=': return MetaToken::equals;
                case '"':
                case '\'': return read_string(byte);
                default: return ascii::is_alnum(byte) ? read_identifier(byte) : MetaToken::other;
            }
        }
    }

    // Of the last identifier or string.
    const String& text() const { return text_; }

private:
    // NUL at the end of the stream.
    char next_byte() {
        if (pushed_back_) return *std::exchange(pushed_back_, std::nullopt);
        return stream_.read_byte().value_or('\0');
    }

    // A quote that is never closed does not swallow the tags that follow.
    MetaToken read_string(char quote) {
        text_ = {};
        while (text_.size() < longest_token) {
            const char byte = next_byte();
            if (byte == '<' || byte == '>') pushed_back_ = byte;
            if (pushed_back_ || byte == quote || byte == '\0') break;
            text_ += byte;
        }
        return MetaToken::string;
    }

    MetaToken read_identifier(char byte) {
        constexpr std::string_view punctuation = "-_.:";
        text_ = String::of_byte(byte);
        while (text_.size() < longest_token) {
            byte = next_byte();
            if (!ascii::is_alnum(byte) && punctuation.find(byte) == std::string_view::npos) break;
            text_ += byte;
        }
        if (!ascii::is_alpha(byte) && byte != '-') pushed_back_ = byte;
        return MetaToken::identifier;
    }

    Stream& stream_;
    std::optional<char> pushed_back_;
    String text_;
};

// What is known of the tag that is being read.
struct Tag {
    enum class Attribute { none, name, content };

    bool is_open = false;
    bool is_meta = false;
    Attribute awaited = Attribute::none;
    bool has_name = false;
    String name;
    String content;

    void open() {
        if (awaited != Attribute::none) *this = {.is_meta = is_meta};
        is_open = true;
    }

    void note_attribute(std::string_view word) {
        if (ascii::equal_nocase(word, "name")) awaited = Attribute::name;
        if (ascii::equal_nocase(word, "content")) awaited = Attribute::content;
    }

    void take_value(const String& value) {
        if (awaited == Attribute::name) {
            has_name = true;
            name = value;
        }
        if (awaited == Attribute::content) content = with_runtime_quotes(value);
        awaited = Attribute::none;
    }
};

String key_of_name(String name) {
    constexpr std::string_view unsafe = ".\\+*?[^]$() ";
    std::ranges::replace_if(
        name.writable(), [&](char byte) { return unsafe.find(byte) != std::string_view::npos; }, '_');
    return kiv_lowercase_buffer(std::move(name));
}

Array read_meta_tags(MetaTagReader reader) {
    using enum MetaToken;
    Array found;
    Tag tag;
    for (MetaToken previous = end, token; (token = reader.next_token()) != end; previous = token) {
        if (token == open_tag) {
            tag.open();
        } else if (token == close_tag) {
            if (tag.has_name) found.set(key_of_name(tag.name), tag.content);
            tag = {};
        } else if (token == identifier && previous == open_tag) {
            tag.is_meta = ascii::equal_nocase(reader.text(), "meta");
        } else if (token == identifier && previous == slash && tag.is_open) {
            if (ascii::equal_nocase(reader.text(), "head")) break;
        } else if ((token == identifier || token == string) && previous == equals &&
                   tag.awaited != Tag::Attribute::none) {
            tag.take_value(reader.text());
        } else if (token == identifier && tag.is_meta) {
            tag.note_attribute(reader.text());
        }
    }
    return found;
}

}  // namespace

void fn_get_meta_tags(Call& call) {
    if (const auto stream = open_arguments_for_reading(call))
        call.returns(read_meta_tags(MetaTagReader(*stream)));
}

}  // namespace kiv
