// The script functions of this folder, by the file that holds them.
#pragma once

namespace kiv {

class Call;

// byte_codes.cpp
void fn_ord(Call& call);
void fn_chr(Call& call);
void fn_bin2hex(Call& call);
void fn_str_rot13(Call& call);
void fn_count_chars(Call& call);

// escapes.cpp
void fn_addslashes(Call& call);
void fn_stripslashes(Call& call);
void fn_addcslashes(Call& call);
void fn_stripcslashes(Call& call);
void fn_quotemeta(Call& call);
void fn_quoted_printable_decode(Call& call);

// hebrew.cpp
void fn_hebrev(Call& call);
void fn_hebrevc(Call& call);

// html.cpp
void fn_htmlspecialchars(Call& call);
void fn_htmlentities(Call& call);
void fn_get_html_translation_table(Call& call);

// letter_case.cpp
void fn_strtolower(Call& call);
void fn_strtoupper(Call& call);
void fn_ucfirst(Call& call);
void fn_ucwords(Call& call);

// line_breaks.cpp
void fn_nl2br(Call& call);
void fn_wordwrap(Call& call);
void fn_chunk_split(Call& call);

// locales.cpp
void fn_setlocale(Call& call);
void fn_localeconv(Call& call);
void fn_strcoll(Call& call);

// natural_order.cpp
void fn_strnatcmp(Call& call);
void fn_strnatcasecmp(Call& call);

// padding.cpp
void fn_trim(Call& call);
void fn_ltrim(Call& call);
void fn_rtrim(Call& call);
void fn_str_pad(Call& call);

// path_names.cpp
void fn_basename(Call& call);
void fn_dirname(Call& call);
void fn_pathinfo(Call& call);

// phonetics.cpp
void fn_soundex(Call& call);
void fn_metaphone(Call& call);

// query_strings.cpp
void fn_parse_str(Call& call);

// replace.cpp
void fn_str_replace(Call& call);
void fn_strtr(Call& call);

// search.cpp
void fn_strpos(Call& call);
void fn_strstr(Call& call);
void fn_stristr(Call& call);
void fn_strrpos(Call& call);
void fn_strrchr(Call& call);
void fn_substr_count(Call& call);
void fn_strspn(Call& call);
void fn_strcspn(Call& call);

// similarity.cpp
void fn_levenshtein(Call& call);
void fn_similar_text(Call& call);

// slices.cpp
void fn_substr(Call& call);
void fn_substr_replace(Call& call);
void fn_str_repeat(Call& call);
void fn_strrev(Call& call);

// splitting.cpp
void fn_explode(Call& call);
void fn_implode(Call& call);
void fn_strtok(Call& call);

// tags.cpp
void fn_strip_tags(Call& call);

// versions.cpp
void fn_version_compare(Call& call);

}  // namespace kiv
