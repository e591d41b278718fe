// The scanner's patterns, one automaton for each start condition. The longest match wins, then the first.
// A pattern in single quotes matches in any case.
#include "engine/compiler/grammar.h"
#include "engine/compiler/scanner.h"
#include "engine/core/host.h"
#include "engine/value/number_text.h"

/*!re2c
    re2c:api:style = free-form;
    re2c:define:YYCTYPE = "unsigned char";
    re2c:define:YYCURSOR = cursor_;
    re2c:define:YYMARKER = marker;
    re2c:define:YYLIMIT = limit_;
    re2c:yyfill:enable = 0;
    re2c:eof = 0;

    name_start = [a-zA-Z_\x7f-\xff];
    name       = name_start (name_start | [0-9])*;
    blank      = [ \t];
    space      = [ \t\r\n];
    newline    = "\r\n" | "\r" | "\n";
    digits     = [0-9]+;
    hex_digit  = [0-9a-fA-F];
    hex_number = '0x' hex_digit+;
    fraction   = [0-9]* "." digits | digits "." [0-9]*;
    exponent   = 'e' [+-]? digits;
    script_tag = '<script' space+ 'language' space* "=" space* ('kiv' | '"kiv"' | "'" 'kiv' "'") space* ">";
    cast_open  = "(" blank*;
    cast_close = blank* ")";
*/

namespace kiv {

Token Scanner::scan_html() {
    const char* marker = nullptr;
    /*!re2c
    '<?kiv' (blank | newline) {
        count_final_line_end();
        enter(SC_SCRIPT);
        return {T_OPEN_TAG};
    }
    '<?kiv_track_vars?>' newline? {
        vorn_report_error(Level::warning, "&lt;?kiv_track_vars?&gt; is no longer supported - please use the "
                                          "track_vars INI directive instead");
        count_final_line_end();
        return with_value(T_INLINE_HTML, text());
    }
    "<%="       { return open_tag_if(engine_settings.asp_tags, T_OPEN_TAG_WITH_ECHO); }
    "<?="       { return open_tag_if(engine_settings.short_open_tag, T_OPEN_TAG_WITH_ECHO); }
    "<%"        { return open_tag_if(engine_settings.asp_tags, T_OPEN_TAG); }
    "<?"        { return open_tag_if(engine_settings.short_open_tag, T_OPEN_TAG); }
    script_tag  { count_line_ends(); enter(SC_SCRIPT); return {T_OPEN_TAG}; }
    '<s' | "<"  { return with_value(T_INLINE_HTML, text()); }
    [^<] | "<" [^?%sS<] { return inline_text(); }
    $           { return {}; }
    */
}

Token Scanner::scan_script() {
    const char* marker = nullptr;
    /*!re2c
    'exit' | 'die'           { return {T_EXIT}; }
    'old_function'           { return {T_OLD_FUNCTION}; }
    'function' | 'cfunction' { return {T_FUNCTION}; }
    'const'                  { return {T_CONST}; }
    'return'                 { return {T_RETURN}; }
    'if'                     { return {T_IF}; }
    'elseif'                 { return {T_ELSEIF}; }
    'endif'                  { return {T_ENDIF}; }
    'else'                   { return {T_ELSE}; }
    'while'                  { return {T_WHILE}; }
    'endwhile'               { return {T_ENDWHILE}; }
    'do'                     { return {T_DO}; }
    'for'                    { return {T_FOR}; }
    'endfor'                 { return {T_ENDFOR}; }
    'foreach'                { return {T_FOREACH}; }
    'endforeach'             { return {T_ENDFOREACH}; }
    'declare'                { return {T_DECLARE}; }
    'enddeclare'             { return {T_ENDDECLARE}; }
    'as'                     { return {T_AS}; }
    'switch'                 { return {T_SWITCH}; }
    'endswitch'              { return {T_ENDSWITCH}; }
    'case'                   { return {T_CASE}; }
    'default'                { return {T_DEFAULT}; }
    'break'                  { return {T_BREAK}; }
    'continue'               { return {T_CONTINUE}; }
    'echo'                   { return {T_ECHO}; }
    'print'                  { return {T_PRINT}; }
    'class'                  { return {T_CLASS}; }
    'extends'                { return {T_EXTENDS}; }
    'new'                    { return {T_NEW}; }
    'var'                    { return {T_VAR}; }
    'eval'                   { return {T_EVAL}; }
    'include'                { return {T_INCLUDE}; }
    'include_once'           { return {T_INCLUDE_ONCE}; }
    'require'                { return {T_REQUIRE}; }
    'require_once'           { return {T_REQUIRE_ONCE}; }
    'use'                    { return {T_USE}; }
    'global'                 { return {T_GLOBAL}; }
    'isset'                  { return {T_ISSET}; }
    'empty'                  { return {T_EMPTY}; }
    'static'                 { return {T_STATIC}; }
    'unset'                  { return {T_UNSET}; }
    'list'                   { return {T_LIST}; }
    'array'                  { return {T_ARRAY}; }
    'or'                     { return {T_LOGICAL_OR}; }
    'and'                    { return {T_LOGICAL_AND}; }
    'xor'                    { return {T_LOGICAL_XOR}; }
    '__LINE__'               { return with_value(T_LINE, location_.line); }
    '__FILE__'               { return with_value(T_FILE, std::string_view(location_.file)); }

    cast_open ('int' | 'integer') cast_close           { return {T_INT_CAST}; }
    cast_open ('real' | 'double' | 'float') cast_close { return {T_DOUBLE_CAST}; }
    cast_open 'string' cast_close                      { return {T_STRING_CAST}; }
    cast_open 'array' cast_close                       { return {T_ARRAY_CAST}; }
    cast_open 'object' cast_close                      { return {T_OBJECT_CAST}; }
    cast_open ('bool' | 'boolean') cast_close          { return {T_BOOL_CAST}; }
    cast_open 'unset' cast_close                       { return {T_UNSET_CAST}; }

    "->"        { push(SC_PROPERTY_NAME); return {T_OBJECT_OPERATOR}; }
    "::"        { return {T_SCOPE_OPERATOR}; }
    "=>"        { return {T_DOUBLE_ARROW}; }
    "++"        { return {T_INC}; }
    "--"        { return {T_DEC}; }
    "==="       { return {T_IS_IDENTICAL}; }
    "!=="       { return {T_IS_NOT_IDENTICAL}; }
    "=="        { return {T_IS_EQUAL}; }
    "!=" | "<>" { return {T_IS_NOT_EQUAL}; }
    "<="        { return {T_IS_SMALLER_OR_EQUAL}; }
    ">="        { return {T_IS_GREATER_OR_EQUAL}; }
    "+="        { return {T_PLUS_EQUAL}; }
    "-="        { return {T_MINUS_EQUAL}; }
    "*="        { return {T_MUL_EQUAL}; }
    "/="        { return {T_DIV_EQUAL}; }
    ".="        { return {T_CONCAT_EQUAL}; }
    "%="        { return {T_MOD_EQUAL}; }
    "<<="       { return {T_SL_EQUAL}; }
    ">>="       { return {T_SR_EQUAL}; }
    "&="        { return {T_AND_EQUAL}; }
    "|="        { return {T_OR_EQUAL}; }
    "^="        { return {T_XOR_EQUAL}; }
    "||"        { return {T_BOOLEAN_OR}; }
    "&&"        { return {T_BOOLEAN_AND}; }
    "<<"        { return {T_SL}; }
    ">>"        { return {T_SR}; }
    "{"         { push(SC_SCRIPT); return {'{'}; }
    "}"         { pop(); return {'}'}; }
    [;:,.[\]()|^&+\-/*=%!~$<>?@] { return {*start_}; }

    digits      { return decimal_number(); }
    hex_number  { return hexadecimal_number(); }
    fraction exponent? | digits exponent { return with_value(T_DNUMBER, read_double(text()).value); }

    "$" name    { return with_value(T_VARIABLE, text().substr(1)); }
    name        { return with_value(T_STRING, text()); }
    space+      { return with_lines(T_WHITESPACE); }
    "#" | "//"  { return line_comment(); }
    "/*"        { return block_comment(); }

    ("?>" | '</script' space* ">") newline? { enter(SC_HTML); return {T_CLOSE_TAG}; }
    "%>" newline? {
        if (!engine_settings.asp_tags) {
            keep_first(1);
            return {'%'};
        }
        enter(SC_HTML);
        return {T_CLOSE_TAG};
    }

    ["] ([^"$\\] | [\\] [^\n])* ["] { return with_lines(T_CONSTANT_ENCAPSED_STRING); }
    ['] ([^'\\] | [\\] [^\n])* [']  { return with_lines(T_CONSTANT_ENCAPSED_STRING); }
    ["]                             { enter(SC_DOUBLE_QUOTES); return {'"'}; }
    [`]                             { enter(SC_BACK_QUOTES); return {'`'}; }
    [']                             { enter(SC_SINGLE_QUOTES); return {'\''}; }
    "<<<" blank* name newline       { return begin_heredoc(); }

    *           { return unexpected_byte(); }
    $           { return {}; }
    */
}

// The inside of double quotes, back quotes and here-documents.
Token Scanner::scan_interpolated() {
    const char* marker = nullptr;
    /*!re2c
    "->"                { push(SC_PROPERTY_NAME); return {T_OBJECT_OPERATOR}; }
    "${"                { push(SC_VARIABLE_NAME); return {T_DOLLAR_OPEN_CURLY_BRACES}; }
    digits | hex_number { return with_value(T_NUM_STRING, text()); }
    "$" name            { return with_value(T_VARIABLE, text().substr(1)); }
    name                { return with_value(T_STRING, text()); }
    (space | [!#%&'()*+,\-./:;<=>?@^|~])+ { return with_lines(T_ENCAPSED_AND_WHITESPACE); }
    "$" ([^{] \ name_start) { keep_first(1); return with_value(T_CHARACTER, '$'); }
    [$[\]{}]            { return with_value(*start_, *start_); }
    "{$"                { keep_first(1); push(SC_SCRIPT); return with_value(T_CURLY_OPEN, '{'); }
    [\\] ([0-7]{1,3} | 'x' hex_digit{1,2} | [^]) { return escape_in_string(); }
    ["`]                { return quote_in_string(); }
    *                   { return unexpected_byte(); }
    $                   { return {}; }
    */
}

Token Scanner::scan_heredoc() {
    if (start_[-1] != '\n') return scan_interpolated();
    const char* marker = nullptr;
    /*!re2c
    name ";"? newline { return heredoc_line(); }
    *                 { keep_first(0); return scan_interpolated(); }
    $                 { return {}; }
    */
}

Token Scanner::scan_single_quoted() {
    const char* marker = nullptr;
    /*!re2c
    ([^'\\] | [\\] [^'\\])+ { return with_lines(T_ENCAPSED_AND_WHITESPACE); }
    [\\] ['\\]              { return with_value(T_CHARACTER, start_[1]); }
    [']                     { enter(SC_SCRIPT); return {'\''}; }
    *                       { return unexpected_byte(); }
    $                       { return {}; }
    */
}

// Directly after "->" a keyword is a name like any other.
Token Scanner::scan_property_name() {
    pop();
    /*!re2c
    name { return with_value(T_STRING, text()); }
    *    { keep_first(0); return {scan_again}; }
    $    { return {}; }
    */
}

// The "}" that matches the "${" returns to the string.
Token Scanner::scan_variable_name() {
    enter(SC_SCRIPT);
    /*!re2c
    name { return with_value(T_STRING_VARNAME, text()); }
    *    { keep_first(0); return {scan_again}; }
    $    { return {}; }
    */
}

}  // namespace kiv
