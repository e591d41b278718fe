// The two built-in serializers. A session is a row of records, one for each registered name:
//
//                    "kiv"          "kiv_binary"
//     a variable     count|i:3;     0x05 count i:3;
//     a name alone   !x|            0x81 x
//
// The values are numbered through the whole text, so that variables stay references to each other.
#include "ext/session/serializer.h"
#include "ext/session/session.h"
#include "ext/session/variables.h"
#include "ext/standard/values/serialization.h"

namespace kiv {
namespace {

// What precedes a value, or stands in its place.
struct Label {
    std::string_view name;
    bool has_value;
};

// In both formats `write` appends nothing, and answers false, for a name that it cannot express; and `take`
// removes a label from the start of a text that is not empty.
struct TextLabels {
    static constexpr char terminator = '|';
    static constexpr char undefined_mark = '!';
    static constexpr size_t longest = 512;

    static bool write(String& text, Label label) {
        const auto [name, has_value] = label;
        if (name.size() + (has_value ? 1 : 2) > longest) return false;
        if (name.starts_with(undefined_mark) || name.find(terminator) != std::string_view::npos) return false;
        if (!has_value) text += undefined_mark;
        text.append(name).push_back(terminator);
        return true;
    }

    static std::optional<Label> take(std::string_view& rest) {
        const size_t end = rest.find(terminator);
        if (end == std::string_view::npos) return std::nullopt;
        const bool has_value = !rest.starts_with(undefined_mark);
        const std::string_view name = rest.substr(0, end).substr(has_value ? 0 : 1);
        rest.remove_prefix(end + 1);
        return Label{name, has_value};
    }
};

struct BinaryLabels {
    static constexpr size_t length_bits = 0x7f;
    static constexpr size_t undefined_bit = 0x80;

    static bool write(String& text, Label label) {
        if (label.name.size() > length_bits) return false;
        text += static_cast<char>(label.name.size() | (label.has_value ? 0 : undefined_bit));
        text += label.name;
        return true;
    }

    static std::optional<Label> take(std::string_view& rest) {
        const size_t first = static_cast<unsigned char>(rest.front());
        const size_t length = first & length_bits;
        if (length >= rest.size()) return std::nullopt;
        const Label label{rest.substr(1, length), (first & undefined_bit) == 0};
        rest.remove_prefix(length + 1);
        return label;
    }
};

template <class Labels>
String encode() {
    String text;
    WrittenValues written;
    for (const auto& registered : session->registered) {
        const String name = registered.key().to_string();
        const Array::Position variable = kiv_session_var_get(name);
        if (Labels::write(text, {name, static_cast<bool>(variable)}) && variable) {
            kiv_var_serialize(text, variable->value, written);
        }
    }
    return text;
}

// Nothing after a malformed value is read: its remains, which a visitor may have chosen, could pass for
// records.
template <class Labels>
Status decode(const String& text) {
    BackrefTable backrefs;
    for (size_t position = 0; position < text.size();) {
        std::string_view rest = text.view().substr(position);
        const std::optional<Label> label = Labels::take(rest);
        if (!label) break;
        position = text.size() - rest.size();
        if (ValueRef value = label->has_value ? kiv_var_unserialize(text, position, backrefs) : ValueRef()) {
            kiv_session_var_set(label->name, std::move(value), backrefs);
        } else {
            kiv_session_register_name(label->name);
            if (label->has_value) break;
        }
    }
    return Status::ok;
}

}  // namespace

constinit const Serializer text_serializer{"kiv", encode<TextLabels>, decode<TextLabels>};
constinit const Serializer binary_serializer{"kiv_binary", encode<BinaryLabels>, decode<BinaryLabels>};

}  // namespace kiv
