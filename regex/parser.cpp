// The extended, basic and literal syntaxes, by recursive descent.
#include "regex/parser.h"

#include <array>
#include <optional>
#include <unordered_map>

namespace kiv::regex {
namespace {

// Reads the pattern once from left to right and emits program words as it goes, without building a
// tree. A repetition or choice is recognised after its operand, so the parser notes where the
// operand began in the strip and has the builder work on the words from there. The flags select
// one of three syntaxes, and the extended and basic ones share groups, atoms and bounds. Byte sets
// are kept in a list of their own, and words refer to them by number.
constexpr unsigned largest_bound = 255;
// A reference is a backslash and one digit, so later groups need no stored copy.
constexpr size_t last_referable_group = 9;

// Parsing groups is the engine's only recursion, so this bounds its use of the native stack.
constexpr size_t deepest_nesting = 256;

class Parser {
public:
    Parser(std::string_view pattern, unsigned cflags) : reader_(pattern), cflags_(cflags) {}

    // Moves the strip and the sets out, so a parser serves for one pattern; the qualifier makes
    // callers give it up.
    ParsedPattern parse() && {
        require(!reader_.at_end(), RegexCode::empty);
        if (has_flag(reg_extended)) {
            parse_alternation();
        } else if (has_flag(reg_nospec)) {
            while (!reader_.at_end()) emit_literal(reader_.take());
        } else {
            parse_basic_sequence();
        }
        return {std::move(strip_).finish(), std::move(sets_), group_count_};
    }

private:
    bool has_flag(unsigned flag) const { return (cflags_ & flag) != 0; }

    // The extended syntax.

    bool at_end_of_branch() const {
        // Outside a group ")" is an ordinary byte, so "a)" is a valid pattern.
        return reader_.at_end() || reader_.sees("|") || (depth_ > 0 && reader_.sees(")"));
    }

    // Without a digit after it "{" is a literal, as in "a{x".
    bool sees_bound() const { return reader_.sees("{") && reader_.sees_digit(1); }

    bool sees_repetition() const {
        return reader_.sees("*") || reader_.sees("+") || reader_.sees("?") || sees_bound();
    }

    void parse_alternation() {
        std::vector<Gap> branch_starts;
        do {
            branch_starts.push_back(strip_.here());
            // Refuses an empty branch, as in "a||b" or "(a|)". "()" is still allowed, because a
            // group with nothing in it never gets here.
            require(!at_end_of_branch(), RegexCode::empty);
            while (!at_end_of_branch()) parse_piece();
        } while (reader_.eat("|"));
        if (branch_starts.size() > 1) strip_.make_choice(branch_starts);
    }

    // "^" takes no repetition, and nothing takes two: either is found where the next atom is expected.
    void parse_piece() {
        require(!sees_repetition(), RegexCode::badrpt);
        if (reader_.eat("^")) return strip_.emit(Op::bol);
        const Gap start = strip_.here();
        if (reader_.eat("(")) {
            parse_group(&Parser::parse_alternation, ")");
        } else if (reader_.eat("$")) {
            strip_.emit(Op::eol);
        } else {
            parse_common_atom();
        }
        if (!sees_repetition()) return;
        switch (reader_.take()) {
            case '*': return strip_.make_star(start);
            case '+': return strip_.make_plus(start);
            case '?': return strip_.make_optional(start);
            default: return parse_bound(start, "}");
        }
    }

    // The basic syntax.

    bool at_end_of_sequence() const { return reader_.at_end() || (depth_ > 0 && reader_.sees("\\)")); }

    void parse_basic_sequence() {
        // Further on in a sequence "^" is a literal, as in "a^b". It does not count as the first
        // expression, so the star in "^*" is a literal too.
        if (reader_.eat("^")) strip_.emit(Op::bol);
        for (bool is_first = true; !at_end_of_sequence(); is_first = false) {
            // A star in first place is a literal. In "a**" the first star is taken with the "a",
            // and the second is refused here.
            require(is_first || !reader_.sees("*"), RegexCode::badrpt);
            const Gap start = strip_.here();
            parse_simple_expression();
            if (reader_.eat("*")) {
                strip_.make_star(start);
            } else if (reader_.eat("\\{")) {
                parse_bound(start, "\\}");
            }
        }
    }

    void parse_simple_expression() {
        require(!reader_.sees("\\{"), RegexCode::badrpt);
        // Within a group "\)" ends the sequence before this point, so one seen here has no opener.
        require(!reader_.sees("\\)") && !reader_.sees("\\}"), RegexCode::eparen);
        if (reader_.eat("\\(")) return parse_group(&Parser::parse_basic_sequence, "\\)");
        // The test follows the eating of "$", so it asks what comes next: "a$" has an anchor,
        // "a$b" a literal.
        if (reader_.eat("$")) return at_end_of_sequence() ? strip_.emit(Op::eol) : emit_literal('$');
        if (reader_.sees("\\") && reader_.sees_digit(1) && !reader_.sees("\\0")) {
            return emit_back_reference(reader_.take(2).back() - '0');
        }
        parse_common_atom();
    }

    // The copy lets the automaton rule out most places before any backtracking.
    void emit_back_reference(size_t group) {
        // A group is stored when it closes, so this refuses references to later groups and also
        // one from inside its own group, as in "\(a\1\)".
        require(closed_groups_[group].has_value(), RegexCode::esubreg);
        strip_.emit(Op::back_begin, group);
        strip_.emit(*closed_groups_[group]);
        strip_.emit(Op::back_end, group);
    }

    // What both syntaxes share.

    void parse_group(void (Parser::*parse_body)(), std::string_view closer) {
        require(!reader_.at_end(), RegexCode::eparen);
        require(++depth_ <= deepest_nesting, RegexCode::espace);
        // Numbers are given at the opening, so in "((a)b)" the outer group is 1 and the inner 2.
        const size_t group = ++group_count_;
        strip_.emit(Op::lparen, group);
        const Gap body = strip_.here();
        if (!reader_.sees(closer)) (this->*parse_body)();
        require(reader_.eat(closer), RegexCode::eparen);
        if (!has_flag(reg_extended) && group <= last_referable_group) {
            // The body starts after the group's own opening marker and is copied before the
            // closing one is emitted, so the copy has the markers of inner groups but not its own.
            // It must be a copy, as the strip goes on growing.
            const std::span<const Word> words = strip_.words_from(body);
            closed_groups_[group].emplace(words.begin(), words.end());
        }
        strip_.emit(Op::rparen, group);
        --depth_;
    }

    void parse_common_atom() {
        // These two must be tried before "[", or they would be read as bracket expressions with an
        // unknown class.
        if (reader_.eat("[[:<:]]")) return strip_.emit(Op::bow);
        if (reader_.eat("[[:>:]]")) return strip_.emit(Op::eow);
        if (reader_.eat("[")) return emit_set(parse_bracket_expression(reader_, cflags_));
        if (reader_.eat(".")) return emit_set(ByteSet().set().set('\n', !has_flag(reg_newline)));
        // The backslash is dropped and the next byte taken literally, so "\." matches a dot. A
        // backslash at the very end has nothing to escape.
        if (reader_.eat("\\")) require(!reader_.at_end(), RegexCode::eescape);
        emit_literal(reader_.take());
    }

    void parse_bound(Gap operand, std::string_view closer) {
        const unsigned least = parse_count();
        unsigned most = least;
        // "{3}" gives 3 and 3, "{3,5}" gives 3 and 5, and "{3,}" has no upper limit.
        if (reader_.eat(",")) most = reader_.sees_digit() ? parse_count() : StripBuilder::unbounded;
        require(least <= most, RegexCode::badbr);
        // With no closer anywhere ahead, as in "a{1x", the brace is unclosed. In "a{1x}" there is
        // one, but not here, so the bound is bad.
        require(reader_.will_see(closer), RegexCode::ebrace);
        require(reader_.eat(closer), RegexCode::badbr);
        strip_.make_bounded(operand, least, most);
    }

    unsigned parse_count() {
        require(reader_.sees_digit(), RegexCode::badbr);
        unsigned count = 0;
        while (reader_.sees_digit()) {
            count = count * 10 + (reader_.take() - '0');
            // Checking after each digit keeps the count at 2559 or less, so a long row of digits
            // cannot overflow it.
            require(count <= largest_bound, RegexCode::badbr);
        }
        return count;
    }

    void emit_literal(char literal) {
        const auto byte = static_cast<unsigned char>(literal);
        // A byte without another case stays a plain byte even when case is ignored; "a" becomes
        // the set of "a" and "A".
        if (!has_flag(reg_icase) || other_case(byte) == byte) return strip_.emit(Op::byte, byte);
        emit_set(ByteSet().set(byte).set(other_case(byte)));
    }

    void emit_set(const ByteSet& set) {
        // A set of one becomes a plain byte, so "[a]" and "a" emit the same word.
        if (set.count() == 1) {
            size_t member = 0;
            while (!set[member]) ++member;
            return strip_.emit(Op::byte, member);
        }
        // Equal sets share a number: "[ab][ba]" stores one set and refers to it twice. A new set's
        // number is the index at which it is then stored.
        const auto [entry, is_new] = set_numbers_.try_emplace(set, sets_.size());
        if (is_new) sets_.push_back(set);
        strip_.emit(Op::set, entry->second);
    }

    PatternReader reader_;
    unsigned cflags_;
    StripBuilder strip_;
    std::vector<ByteSet> sets_;
    std::unordered_map<ByteSet, size_t> set_numbers_;
    size_t group_count_ = 0;
    size_t depth_ = 0;
    // Indexed by group number, so the first element stays empty.
    std::array<std::optional<Strip>, last_referable_group + 1> closed_groups_;
};

}  // namespace

ParsedPattern parse_pattern(std::string_view pattern, unsigned cflags) {
    return Parser(pattern, cflags).parse();
}

}  // namespace kiv::regex
