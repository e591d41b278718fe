// Reading a record of delimited fields.
#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "ext/standard/files/functions.h"
#include "ext/standard/files/stream_calls.h"

namespace kiv {
namespace {

constexpr char quote = '"';

// A backslash is no escape, and a line that is longer than the length goes on as the next record.
class CsvReader {
public:
    CsvReader(Stream& stream, size_t length, char delimiter)
        : stream_(stream), length_(length), delimiter_(delimiter) {}

    // None when there is no line, or the stream ends inside quotes.
    std::optional<Array> read_record() {
        if (!read_line()) return std::nullopt;
        Array fields;
        while (!rest_.empty()) {
            while (!rest_.empty() && is_padding(rest_.front())) rest_.remove_prefix(1);
            std::optional<String> field = rest_.starts_with(quote) ? quoted_field() : plain_field();
            if (!field) return std::nullopt;
            fields.append(std::move(*field));
        }
        return fields;
    }

private:
    bool is_padding(char byte) const { return byte != delimiter_ && ascii::is_space(byte); }

    std::string_view without_trailing_padding(std::string_view text, size_t least) const {
        while (text.size() > least && is_padding(text.back())) text.remove_suffix(1);
        return text;
    }

    // The line end gives way to one blank, which makes an empty last field visible.
    bool read_line() {
        vorn_poll_interrupt();
        const std::optional<String> bytes = stream_.read_line(length_);
        if (!bytes || bytes->empty()) return false;
        const std::string_view text = bytes->up_to_nul();
        const std::string_view kept = without_trailing_padding(text, 1);
        line_end_ = text.substr(kept.size());
        line_ = String::concat({kept, " "});
        rest_ = line_;
        return true;
    }

    // Consumes the delimiter too.
    std::string_view take_up_to_delimiter() {
        const std::string_view text = rest_.substr(0, rest_.find(delimiter_));
        rest_.remove_prefix(std::min(text.size() + 1, rest_.size()));
        return text;
    }

    String plain_field() { return without_trailing_padding(take_up_to_delimiter(), 0); }

    std::optional<String> quoted_field() {
        String field;
        rest_.remove_prefix(1);
        while (true) {
            const size_t next_quote = rest_.find(quote);
            if (next_quote == std::string_view::npos) {
                field.append(rest_.substr(0, rest_.size() - 1)).append(line_end_);
                if (!read_line()) return std::nullopt;
                continue;
            }
            field += rest_.substr(0, next_quote);
            rest_.remove_prefix(next_quote);
            if (!rest_.starts_with(R"("")")) break;
            field += quote;
            rest_.remove_prefix(2);
        }
        // This starts at the closing quote, which may be the delimiter itself.
        take_up_to_delimiter();
        return field;
    }

    Stream& stream_;
    size_t length_;
    char delimiter_;
    String line_;
    String line_end_;
    std::string_view rest_;  // of line_
};

}  // namespace

void fn_fgetcsv(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const String delimiter = call.string_or(2, ",");
    if (delimiter.empty()) return call.wrong_arg_count();
    const auto stream = call.resource<DescriptorStream>(0);
    if (!stream) return;
    const std::optional<size_t> length = length_argument(call);
    if (length) call.returns_or_false(CsvReader(*stream, *length, delimiter[0]).read_record());
}

}  // namespace kiv
