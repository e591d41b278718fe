// Keys under which English words that sound alike agree: Soundex and Metaphone.
#include "engine/module/parse_args.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/strings/localized.h"

namespace kiv {
namespace {

// Any letter without a code, H and W included, separates two letters that share one.
String soundex(std::string_view word) {
    constexpr std::string_view codes_from_a = "01230120022455012623010202";
    constexpr size_t key_size = 4;
    String key;
    char last_code = '0';
    for (const char byte : word) {
        if (!ascii::is_alpha(byte)) continue;
        const char letter = ascii::to_upper(byte);
        const char code = codes_from_a[letter - 'A'];
        if (key.empty()) {
            key += letter;
        } else if (code != last_code && code != '0') {
            key += code;
        }
        last_code = code;
        if (key.size() == key_size) break;
    }
    return key.append(key_size - key.size(), '0');
}

constexpr std::string_view vowels = "AEIOU";
constexpr std::string_view softeners = "EIY";

// A letter of a word, and the bytes around it.
struct Place {
    std::string_view word;
    size_t position;

    // In upper case; a NUL outside the word.
    char operator[](std::ptrdiff_t offset) const {
        const size_t wanted = position + offset;
        return wanted < word.size() ? ascii::to_upper(word[wanted]) : '\0';
    }

    bool has(std::ptrdiff_t offset, std::string_view letters) const {
        return letters.find((*this)[offset]) != std::string_view::npos;
    }
};

struct Sound {
    std::string_view phonemes;  // "0" is the sound of "th", and "X" that of "sh"
    size_t letters = 1;
};

constexpr Sound silence{""};

Sound as_written(char letter) {
    return {std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ").substr(letter - 'A', 1)};
}

std::optional<Sound> initial_sound(Place at) {
    if (at[0] == 'A' && at[1] == 'E') return Sound{"E", 2};
    if (at.has(0, vowels)) return as_written(at[0]);
    if (at.has(0, "GKP") && at[1] == 'N') return Sound{"N", 2};
    if (at[0] == 'W' && at.has(1, "HR")) return Sound{as_written(at[1]).phonemes, 2};
    if (at[0] == 'W' && at.has(1, vowels)) return Sound{"W", 2};
    if (at[0] == 'X') return Sound{"S"};
    return std::nullopt;
}

Sound sound_of_c(Place at) {
    if (at[1] == 'I' && at[2] == 'A') return {"X"};
    if (at.has(1, softeners)) return at[-1] == 'S' ? silence : Sound{"S"};
    if (at[1] == 'H') return {at[-1] == 'S' ? "K" : "X", 2};
    return {"K"};
}

Sound sound_of_g(Place at) {
    if (at[1] == 'H') return at.has(-3, "BDH") || at[-4] == 'H' ? silence : Sound{"F", 2};
    if (at[1] == 'N')
        return !localized::is_alpha(at[2]) || (at[2] == 'E' && at[3] == 'D') ? silence : Sound{"K"};
    return {at.has(1, softeners) && at[-1] != 'G' ? "J" : "K"};
}

Sound sound_of_s_or_t(Place at) {
    if (at[1] == 'I' && at.has(2, "OA")) return {"X"};
    if (at[1] == 'H') return {at[0] == 'S' ? "X" : "0", 2};
    return as_written(at[0]);
}

Sound later_sound(Place at) {
    if (at[0] == at[-1] && at[0] != 'C') return silence;
    switch (at[0]) {
        case 'B': return at[-1] == 'M' ? silence : Sound{"B"};
        case 'C': return sound_of_c(at);
        case 'D': return at[1] == 'G' && at.has(2, softeners) ? Sound{"J", 2} : Sound{"T"};
        case 'G': return sound_of_g(at);
        case 'H': return at.has(1, vowels) && !at.has(-1, "CGPST") ? Sound{"H"} : silence;
        case 'K': return at[-1] == 'C' ? silence : Sound{"K"};
        case 'P': return {at[1] == 'H' ? "F" : "P"};
        case 'Q': return {"K"};
        case 'S':
        case 'T': return sound_of_s_or_t(at);
        case 'V': return {"F"};
        case 'W':
        case 'Y': return at.has(1, vowels) ? as_written(at[0]) : silence;
        case 'X': return {"KS"};
        case 'Z': return {"S"};
        default: return at.has(0, "FJLMNR") ? as_written(at[0]) : silence;
    }
}

// The limit is checked between letters, so the two phonemes of an X can exceed it.
String kiv_metaphone(std::string_view word, size_t most_phonemes) {
    const size_t first = std::ranges::find_if(word, localized::is_alpha) - word.begin();
    String key;
    for (Place at{word, first}; at.position < word.size() && key.size() < most_phonemes;) {
        const Sound sound =
            at.position == first ? initial_sound(at).value_or(later_sound(at)) : later_sound(at);
        key += sound.phonemes;
        at.position += sound.letters;
    }
    return key;
}

}  // namespace

void fn_soundex(Call& call) {
    String word;
    if (vorn_parse_args(call, "s", word) != Status::ok) return;
    call.returns(word.empty() ? Value(false) : Value(soundex(word)));
}

void fn_metaphone(Call& call) {
    String word;
    Long most_phonemes = 0;
    if (vorn_parse_args(call, "s|l", word, most_phonemes) != Status::ok) return;
    if (most_phonemes < 0) return call.returns(false);
    call.returns(kiv_metaphone(word, most_phonemes == 0 ? max_size : most_phonemes));
}

}  // namespace kiv
