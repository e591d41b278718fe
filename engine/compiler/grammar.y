// The grammar of the language. Its actions generate code directly, through the Compiler.
//
// Scripts can see more of the automaton than the language it accepts. An instruction gets the line that the
// scanner has reached, which depends on whether a lookahead was read, and a parse error lists what the state
// in which it is noticed expects, in the order in which the tokens first appear here.

%require "3.8"
%define api.prefix {vorn_grammar_}
%define api.pure full
%define api.value.type {kiv::ParserValue}
%define parse.error custom
%param {kiv::ParseContext& context}
%parse-param {kiv::Compiler& c}

// The dangling "else" and "elseif", and "[" and "->" after a variable in a string. Shifting is right for all.
%expect 4

%code requires {
#include "engine/compiler/parser_value.h"

namespace kiv {
class Compiler;
struct ParseContext;
}
}

%code {
#include "engine/compiler/parser.h"

using namespace kiv;

struct kiv::ParseContext {
    Scanner& scanner;

    // The parser's stacks once they have grown. It would not get to free them after a compile error.
    std::vector<std::unique_ptr<std::byte[]>> stacks;
};

#define YYMALLOC(size) static_cast<void*>(context.stacks.emplace_back(new std::byte[size]).get())
#define YYFREE(block) static_cast<void>(block)

static int yylex(ParserValue* value, ParseContext& context) {
    return context.scanner.next_parser_token(*value);
}

// Syntax errors have a reporter of their own, which leaves one cause.
static void yyerror(ParseContext&, Compiler&, const char*) {
    vorn_report_error(Level::parse, "parser stack overflow");
}
}

%precedence T_INCLUDE T_INCLUDE_ONCE T_EVAL T_REQUIRE T_REQUIRE_ONCE
%token ','  // here, so that messages name it before ';' and ')'
%left T_LOGICAL_OR
%left T_LOGICAL_XOR
%left T_LOGICAL_AND
%precedence T_PRINT
%precedence '=' T_PLUS_EQUAL T_MINUS_EQUAL T_MUL_EQUAL T_DIV_EQUAL T_CONCAT_EQUAL T_MOD_EQUAL T_AND_EQUAL
            T_OR_EQUAL T_XOR_EQUAL T_SL_EQUAL T_SR_EQUAL
%left '?' ':'
%left T_BOOLEAN_OR
%left T_BOOLEAN_AND
%left '|'
%left '^'
%left '&'
%nonassoc T_IS_EQUAL T_IS_NOT_EQUAL T_IS_IDENTICAL T_IS_NOT_IDENTICAL
%nonassoc '<' T_IS_SMALLER_OR_EQUAL '>' T_IS_GREATER_OR_EQUAL
%left T_SL T_SR
%left '+' '-' '.'
%left '*' '/' '%'
%precedence '!' '~' T_INC T_DEC T_INT_CAST T_DOUBLE_CAST T_STRING_CAST T_ARRAY_CAST T_OBJECT_CAST T_BOOL_CAST
            T_UNSET_CAST '@'

%token T_NEW T_EXIT T_IF T_ELSEIF T_ELSE T_ENDIF
%token <integer> T_LNUMBER
%token <real> T_DNUMBER
%token <text> T_STRING T_STRING_VARNAME T_VARIABLE T_NUM_STRING T_INLINE_HTML
%token <byte> T_CHARACTER
%token <text> T_BAD_CHARACTER T_ENCAPSED_AND_WHITESPACE T_CONSTANT_ENCAPSED_STRING
%token T_ECHO T_DO T_WHILE T_ENDWHILE T_FOR T_ENDFOR T_FOREACH T_ENDFOREACH T_DECLARE T_ENDDECLARE T_AS
%token T_SWITCH T_ENDSWITCH T_CASE T_DEFAULT T_BREAK T_CONTINUE T_OLD_FUNCTION T_FUNCTION T_CONST T_RETURN
%token T_USE T_GLOBAL T_STATIC T_VAR T_UNSET T_ISSET T_EMPTY T_CLASS T_EXTENDS T_OBJECT_OPERATOR
%token T_DOUBLE_ARROW T_LIST T_ARRAY
%token <integer> T_LINE
%token <text> T_FILE
%token T_COMMENT T_OPEN_TAG T_OPEN_TAG_WITH_ECHO T_CLOSE_TAG T_WHITESPACE
%token T_START_HEREDOC T_END_HEREDOC T_DOLLAR_OPEN_CURLY_BRACES T_CURLY_OPEN T_SCOPE_OPERATOR

%nterm <operand> expr expr_without_variable r_cvar w_cvar rw_cvar function_call new_object builtin_construct
%nterm <operand> scalar common_scalar encaps_list encaps_var_offset array_pair_list non_empty_array_pair_list
%nterm <operand> for_expr non_empty_for_expr foreach_optional_arg global_var exit_expr isset_variables
%nterm <operand> static_or_variable_string compound_variable dim_offset variable_name
%nterm <label> elseif_list new_elseif_list switch_case_list case_list
%nterm <flag> is_reference initial_value
%nterm <integer> simple_indirect_reference

%%

// Statements

start: top_statement_list ;

top_statement_list
    : %empty
    | top_statement_list statement_start top_statement
    ;

top_statement
    : statement
    | declaration_statement { c.early_bind(); }
    ;

inner_statement_list
    : %empty
    | inner_statement_list statement_start inner_statement
    ;

inner_statement: statement | declaration_statement ;

// Makes a stray token an error at the start of a statement, instead of at the end of the list.
statement_start: %empty ;

statement: unticked_statement { c.emit_ticks(); } ;

unticked_statement
    : '{' inner_statement_list '}'
    | T_IF '(' expr ')'         <label>{ $$ = c.emit_jump_if_false($expr); }[test]
      statement                 <label>{ $$ = c.emit_if_after_branch($test); }[exit]
      elseif_list else_single   { c.emit_if_end($exit, $elseif_list); }
    | T_IF '(' expr ')' ':'     <label>{ $$ = c.emit_jump_if_false($expr); }[test]
      inner_statement_list      <label>{ $$ = c.emit_if_after_branch($test); }[exit]
      new_elseif_list new_else_single T_ENDIF ';' { c.emit_if_end($exit, $new_elseif_list); }
    | T_WHILE '('               <label>{ $$ = c.here(); }[top]
      expr ')'                  <label>{ $$ = c.emit_while_condition($expr); }[test]
      while_statement           { c.emit_while_end($top, $test); }
    | T_DO                      <label>{ $$ = c.emit_do_while_begin(); }[body]
      statement T_WHILE '('     <label>{ $$ = c.here(); }[condition]
      expr ')' ';'              { c.emit_do_while_end($body, $condition, $expr); }
    | T_FOR '(' for_expr[init] ';' <label>{ c.emit_free_result($init); $$ = c.here(); }[top]
      for_expr[condition] ';'   <label>{ $$ = c.emit_for_condition($condition); }[test]
      for_expr[step] ')'        { c.emit_free_result($step); c.emit_for_before_body($top, $test); }
      for_statement             { c.emit_for_end($test); }
    | T_SWITCH '(' expr ')'     { c.emit_switch_begin($expr); }
      switch_case_list          { c.emit_switch_end($switch_case_list); }
    | T_BREAK ';'               { c.emit_break_continue(OP_BREAK, c.constant(1)); }
    | T_BREAK expr ';'          { c.emit_break_continue(OP_BREAK, $expr); }
    | T_CONTINUE ';'            { c.emit_break_continue(OP_CONTINUE, c.constant(1)); }
    | T_CONTINUE expr ';'       { c.emit_break_continue(OP_CONTINUE, $expr); }
    | T_RETURN ';'              { c.emit_return(c.constant({})); }
    | T_RETURN expr_without_variable ';' { c.emit_return($2); }
    | T_RETURN cvar ';'         { c.emit_return_variable(); }
    | T_GLOBAL global_var_list ';'
    | T_STATIC static_var_list ';'
    | T_ECHO echo_expr_list ';'
    | T_INLINE_HTML             { c.emit_echo(c.constant($1)); }
    | expr ';'                  { c.emit_free_result($expr); }
    | T_USE use_filename ';'
      { vorn_compile_error("use: Not yet supported. Please use include_once() or require_once()"); }
    | T_UNSET '(' unset_variables ')' ';'
    | T_FOREACH '(' w_cvar[array] T_AS
                                <label>{ $$ = c.emit_foreach_begin($array, true); }[step]
      w_cvar[first] foreach_optional_arg[second] ')' { c.emit_foreach_bind($step, $first, $second); }
      foreach_statement         { c.emit_foreach_end($step); }
    | T_FOREACH '(' expr_without_variable[array] T_AS
                                <label>{ $$ = c.emit_foreach_begin($array, false); }[step]
      w_cvar[first] foreach_optional_arg[second] ')' { c.emit_foreach_bind($step, $first, $second); }
      foreach_statement         { c.emit_foreach_end($step); }
    | T_DECLARE                 <integer>{ $$ = c.declare_begin(); }[outer]
      '(' declare_list ')' declare_statement { c.declare_end($outer); }
    | ';'
    ;

while_statement:   statement | ':' inner_statement_list T_ENDWHILE ';' ;
for_statement:     statement | ':' inner_statement_list T_ENDFOR ';' ;
foreach_statement: statement | ':' inner_statement_list T_ENDFOREACH ';' ;
declare_statement: statement | ':' inner_statement_list T_ENDDECLARE ';' ;

elseif_list
    : %empty                            { $$ = no_label; }
    | elseif_list T_ELSEIF '(' expr ')' <label>{ $$ = c.emit_jump_if_false($expr); }[test]
      statement                         { $$ = c.emit_if_after_branch($test, $1); }
    ;

new_elseif_list
    : %empty                                    { $$ = no_label; }
    | new_elseif_list T_ELSEIF '(' expr ')' ':' <label>{ $$ = c.emit_jump_if_false($expr); }[test]
      inner_statement_list                      { $$ = c.emit_if_after_branch($test, $1); }
    ;

else_single:     %empty | T_ELSE statement ;
new_else_single: %empty | T_ELSE ':' inner_statement_list ;

for_expr
    : %empty { $$ = c.constant(true); }
    | non_empty_for_expr
    ;

non_empty_for_expr
    : expr
    | non_empty_for_expr ',' { c.emit_free_result($1); } expr { $$ = $expr; }
    ;

foreach_optional_arg
    : %empty                { $$ = {}; }
    | T_DOUBLE_ARROW w_cvar { $$ = $2; }
    ;

switch_case_list
    : '{' case_list '}'                 { $$ = $case_list; }
    | '{' ';' case_list '}'             { $$ = $case_list; }
    | ':' case_list T_ENDSWITCH ';'     { $$ = $case_list; }
    | ':' ';' case_list T_ENDSWITCH ';' { $$ = $case_list; }
    ;

// The value is the jump with which the last case falls through.
case_list
    : %empty                               { $$ = no_label; }
    | case_list T_CASE expr case_separator <label>{ $$ = c.emit_case_begin($1, $expr); }[skip]
      inner_statement_list                 { $$ = c.emit_case_end($skip); }
    | case_list T_DEFAULT case_separator   <label>{ $$ = c.emit_default_begin($1); }[skip]
      inner_statement_list                 { $$ = c.emit_case_end($skip); }
    ;

case_separator: ':' | ';' ;

declare_list: declare_setting | declare_list ',' declare_setting ;
declare_setting: T_STRING '=' static_scalar { c.declare_setting($1); } ;

echo_expr_list
    : %empty
    | expr                    { c.emit_echo($expr); }
    | echo_expr_list ',' expr { c.emit_echo($expr); }
    ;

global_var_list
    : global_var                     { c.emit_global($global_var); }
    | global_var_list ',' global_var { c.emit_global($global_var); }
    ;

global_var
    : T_VARIABLE       { $$ = c.name($1); }
    | '$' r_cvar       { $$ = $2; }
    | '$' '{' expr '}' { $$ = $expr; }
    ;

static_var_list: static_var | static_var_list ',' static_var ;
static_var: T_VARIABLE initial_value { c.emit_static($1, $2); } ;

initial_value
    : %empty            { $$ = false; }
    | '=' static_scalar { $$ = true; }
    ;

unset_variables: unset_variable | unset_variables ',' unset_variable ;
unset_variable: cvar { c.emit_unset(); } ;

use_filename: T_CONSTANT_ENCAPSED_STRING | '(' T_CONSTANT_ENCAPSED_STRING ')' ;

// Declarations

declaration_statement: unticked_declaration_statement { c.emit_ticks(); } ;

unticked_declaration_statement
    : T_FUNCTION is_reference T_STRING     { c.begin_function_declaration($3, false, $2); }
      function_body                        { c.end_function_declaration(false); }
    | T_OLD_FUNCTION is_reference T_STRING { c.begin_function_declaration($3, false, $2); }
      old_function_body                    { c.end_function_declaration(false); }
    | T_CLASS T_STRING                     { c.begin_class_declaration($2, ""); }
      '{' class_statement_list '}'         { c.end_class_declaration(); }
    | T_CLASS T_STRING T_EXTENDS T_STRING  { c.begin_class_declaration($2, $4); }
      '{' class_statement_list '}'         { c.end_class_declaration(); }
    ;

function_body:     '(' parameter_list ')' '{' inner_statement_list '}' ;
old_function_body: parameter_list '(' inner_statement_list ')' ';' ;

is_reference
    : %empty { $$ = false; }
    | '&'    { $$ = true; }
    ;

parameter_list: %empty | non_empty_parameter_list ;
non_empty_parameter_list: parameter | non_empty_parameter_list ',' parameter ;

parameter
    : T_VARIABLE initial_value { c.emit_receive_argument($1, Passing::by_value, $2); }
    | '&' T_VARIABLE           { c.emit_receive_argument($2, Passing::by_reference, false); }
    | T_CONST T_VARIABLE       { c.emit_receive_argument($2, Passing::by_value, false); }
    ;

class_statement_list: %empty | class_statement_list class_statement ;

class_statement
    : T_VAR property_list ';'
    | T_FUNCTION is_reference T_STRING     { c.begin_function_declaration($3, true, $2); }
      function_body                        { c.end_function_declaration(true); }
    | T_OLD_FUNCTION is_reference T_STRING { c.begin_function_declaration($3, true, $2); }
      old_function_body                    { c.end_function_declaration(true); }
    ;

property_list: property | property_list ',' property ;
property: T_VARIABLE initial_value { c.declare_property($1, $2); } ;

// Expressions

expr: r_cvar | expr_without_variable ;

expr_without_variable
    : T_LIST '(' { c.destructure_init(); } assignment_list ')' '=' expr
                                        { c.emit_destructure_assign($expr); $$ = $expr; }
    | cvar '=' expr                     { $$ = c.emit_assign(OP_ASSIGN, $3); }
    | cvar '=' '&' w_cvar               { $$ = c.emit_assign(OP_ASSIGN_REF, $4); }
    | cvar '=' '&' function_call        { $$ = c.emit_assign(OP_ASSIGN_REF, $4); }
    | cvar '=' '&' new_object           { $$ = c.emit_assign(OP_ASSIGN_REF, $4); }
    | new_object
    | cvar T_PLUS_EQUAL expr            { $$ = c.emit_assign(OP_ADD_ASSIGN, $3); }
    | cvar T_MINUS_EQUAL expr           { $$ = c.emit_assign(OP_SUBTRACT_ASSIGN, $3); }
    | cvar T_MUL_EQUAL expr             { $$ = c.emit_assign(OP_MULTIPLY_ASSIGN, $3); }
    | cvar T_DIV_EQUAL expr             { $$ = c.emit_assign(OP_DIVIDE_ASSIGN, $3); }
    | cvar T_CONCAT_EQUAL expr          { $$ = c.emit_assign(OP_CONCAT_ASSIGN, $3); }
    | cvar T_MOD_EQUAL expr             { $$ = c.emit_assign(OP_MODULO_ASSIGN, $3); }
    | cvar T_AND_EQUAL expr             { $$ = c.emit_assign(OP_BIT_AND_ASSIGN, $3); }
    | cvar T_OR_EQUAL expr              { $$ = c.emit_assign(OP_BIT_OR_ASSIGN, $3); }
    | cvar T_XOR_EQUAL expr             { $$ = c.emit_assign(OP_BIT_XOR_ASSIGN, $3); }
    | cvar T_SL_EQUAL expr              { $$ = c.emit_assign(OP_SHIFT_LEFT_ASSIGN, $3); }
    | cvar T_SR_EQUAL expr              { $$ = c.emit_assign(OP_SHIFT_RIGHT_ASSIGN, $3); }
    | rw_cvar T_INC                     { $$ = c.emit_operator(OP_POST_INCREMENT, $1); }
    | T_INC rw_cvar                     { $$ = c.emit_pre_increment(OP_PRE_INCREMENT, $2); }
    | rw_cvar T_DEC                     { $$ = c.emit_operator(OP_POST_DECREMENT, $1); }
    | T_DEC rw_cvar                     { $$ = c.emit_pre_increment(OP_PRE_DECREMENT, $2); }
    | expr T_BOOLEAN_OR  <label>{ $$ = c.emit_short_circuit_begin(OP_JUMP_IF_TRUE_STORE, $1); }
      expr               { $$ = c.emit_short_circuit_end($3, $4); }
    | expr T_BOOLEAN_AND <label>{ $$ = c.emit_short_circuit_begin(OP_JUMP_IF_FALSE_STORE, $1); }
      expr               { $$ = c.emit_short_circuit_end($3, $4); }
    | expr T_LOGICAL_OR  <label>{ $$ = c.emit_short_circuit_begin(OP_JUMP_IF_TRUE_STORE, $1); }
      expr               { $$ = c.emit_short_circuit_end($3, $4); }
    | expr T_LOGICAL_AND <label>{ $$ = c.emit_short_circuit_begin(OP_JUMP_IF_FALSE_STORE, $1); }
      expr               { $$ = c.emit_short_circuit_end($3, $4); }
    | expr T_LOGICAL_XOR expr           { $$ = c.emit_operator(OP_BOOL_XOR, $1, $3); }
    | expr '|' expr                     { $$ = c.emit_operator(OP_BIT_OR, $1, $3); }
    | expr '&' expr                     { $$ = c.emit_operator(OP_BIT_AND, $1, $3); }
    | expr '^' expr                     { $$ = c.emit_operator(OP_BIT_XOR, $1, $3); }
    | expr '.' expr                     { $$ = c.emit_operator(OP_CONCAT, $1, $3); }
    | expr '+' expr                     { $$ = c.emit_operator(OP_ADD, $1, $3); }
    | expr '-' expr                     { $$ = c.emit_operator(OP_SUBTRACT, $1, $3); }
    | expr '*' expr                     { $$ = c.emit_operator(OP_MULTIPLY, $1, $3); }
    | expr '/' expr                     { $$ = c.emit_operator(OP_DIVIDE, $1, $3); }
    | expr '%' expr                     { $$ = c.emit_operator(OP_MODULO, $1, $3); }
    | expr T_SL expr                    { $$ = c.emit_operator(OP_SHIFT_LEFT, $1, $3); }
    | expr T_SR expr                    { $$ = c.emit_operator(OP_SHIFT_RIGHT, $1, $3); }
    // The signs bind as loosely as their binary namesakes: 24 / -2 * 3 is 24 / -(2 * 3).
    | '+' expr                          { $$ = c.emit_operator(OP_ADD, c.constant(0), $2); }
    | '-' expr                          { $$ = c.emit_operator(OP_SUBTRACT, c.constant(0), $2); }
    | '!' expr                          { $$ = c.emit_operator(OP_BOOL_NOT, $2); }
    | '~' expr                          { $$ = c.emit_operator(OP_BIT_NOT, $2); }
    | expr T_IS_IDENTICAL expr          { $$ = c.emit_operator(OP_IS_IDENTICAL, $1, $3); }
    | expr T_IS_NOT_IDENTICAL expr      { $$ = c.emit_operator(OP_IS_NOT_IDENTICAL, $1, $3); }
    | expr T_IS_EQUAL expr              { $$ = c.emit_operator(OP_IS_EQUAL, $1, $3); }
    | expr T_IS_NOT_EQUAL expr          { $$ = c.emit_operator(OP_IS_NOT_EQUAL, $1, $3); }
    | expr '<' expr                     { $$ = c.emit_operator(OP_IS_LESS, $1, $3); }
    | expr T_IS_SMALLER_OR_EQUAL expr   { $$ = c.emit_operator(OP_IS_LESS_OR_EQUAL, $1, $3); }
    | expr '>' expr                     { $$ = c.emit_operator(OP_IS_LESS, $3, $1); }
    | expr T_IS_GREATER_OR_EQUAL expr   { $$ = c.emit_operator(OP_IS_LESS_OR_EQUAL, $3, $1); }
    | '(' expr ')'                      { $$ = $2; }
    | expr '?'                          <label>{ $$ = c.emit_jump_if_false($1); }[test]
      expr[chosen] ':'                  <label>{ $$ = c.emit_conditional_true($test, $chosen); }[exit]
      expr[otherwise]                   { $$ = c.emit_conditional_false($exit, $otherwise); }
    | function_call
    | builtin_construct
    | T_INT_CAST expr                   { $$ = c.emit_cast(Type::integer, $2); }
    | T_DOUBLE_CAST expr                { $$ = c.emit_cast(Type::real, $2); }
    | T_STRING_CAST expr                { $$ = c.emit_cast(Type::string, $2); }
    | T_ARRAY_CAST expr                 { $$ = c.emit_cast(Type::array, $2); }
    | T_OBJECT_CAST expr                { $$ = c.emit_cast(Type::object, $2); }
    | T_BOOL_CAST expr                  { $$ = c.emit_cast(Type::boolean, $2); }
    | T_UNSET_CAST expr                 { $$ = c.emit_cast(Type::null, $2); }
    | T_EXIT exit_expr                  { $$ = c.emit_exit($2); }
    | '@'                               <operand>{ $$ = c.emit_silence_begin(); }[level]
      expr                              { c.emit_silence_end($level); $$ = $expr; }
    | scalar
    | T_ARRAY '(' array_pair_list ')'   { $$ = $3; }
    | '`' encaps_list '`'               { $$ = c.emit_shell_exec($2); }
    | T_PRINT expr                      { $$ = c.emit_operator(OP_PRINT, $2); }
    ;

exit_expr
    : %empty       { $$ = {}; }
    | '(' ')'      { $$ = {}; }
    | '(' expr ')' { $$ = $2; }
    ;

builtin_construct
    : T_ISSET '(' isset_variables ')' { $$ = $3; }
    | T_EMPTY '(' cvar ')'            { $$ = c.emit_isset_or_empty(IssetKind::empty); }
    | T_INCLUDE expr                  { $$ = c.emit_include_or_eval(IncludeKind::include, $expr); }
    | T_INCLUDE_ONCE expr             { $$ = c.emit_include_or_eval(IncludeKind::include_once, $expr); }
    | T_EVAL '(' expr ')'             { $$ = c.emit_include_or_eval(IncludeKind::eval, $expr); }
    | T_REQUIRE expr                  { $$ = c.emit_include_or_eval(IncludeKind::require, $expr); }
    | T_REQUIRE_ONCE expr             { $$ = c.emit_include_or_eval(IncludeKind::require_once, $expr); }
    ;

isset_variables
    : cvar                { $$ = c.emit_isset_or_empty(IssetKind::isset); }
    | isset_variables ',' <label>{ $$ = c.emit_short_circuit_begin(OP_JUMP_IF_FALSE_STORE, $1); }[skip]
      cvar                { $$ = c.emit_short_circuit_end($skip, c.emit_isset_or_empty(IssetKind::isset)); }
    ;

assignment_list: assignment_list_element | assignment_list ',' assignment_list_element ;

assignment_list_element
    : %empty              { c.destructure_skip_target(); }
    | cvar                { c.destructure_add_target(); }
    | T_LIST '('          { c.destructure_begin_nested(); }
      assignment_list ')' { c.destructure_end_nested(); }
    ;

array_pair_list
    : %empty { $$ = c.emit_array_init(); }
    | non_empty_array_pair_list possible_comma
    ;

non_empty_array_pair_list
    : expr                           { $$ = c.emit_array_init({}, $1, Passing::by_value); }
    | '&' w_cvar                     { $$ = c.emit_array_init({}, $2, Passing::by_reference); }
    | expr T_DOUBLE_ARROW expr       { $$ = c.emit_array_init($1, $3, Passing::by_value); }
    | expr T_DOUBLE_ARROW '&' w_cvar { $$ = c.emit_array_init($1, $4, Passing::by_reference); }
    | non_empty_array_pair_list ',' expr
      { $$ = c.emit_array_add($1, {}, $3, Passing::by_value); }
    | non_empty_array_pair_list ',' '&' w_cvar
      { $$ = c.emit_array_add($1, {}, $4, Passing::by_reference); }
    | non_empty_array_pair_list ',' expr T_DOUBLE_ARROW expr
      { $$ = c.emit_array_add($1, $3, $5, Passing::by_value); }
    | non_empty_array_pair_list ',' expr T_DOUBLE_ARROW '&' w_cvar
      { $$ = c.emit_array_add($1, $3, $6, Passing::by_reference); }
    ;

possible_comma: %empty | ',' ;

// Calls

function_call
    : T_STRING '('  { c.begin_function_call($1); }
      arguments ')' { $$ = c.end_function_call(); }
    | cvar '('      { c.begin_dynamic_function_call(); }
      arguments ')' { $$ = c.end_function_call(); }
    | T_STRING T_SCOPE_OPERATOR static_or_variable_string '(' { c.begin_class_function_call($1, $3); }
      arguments ')' { $$ = c.end_function_call(); }
    ;

new_object
    : T_NEW static_or_variable_string <label>{ $$ = c.begin_new_object($2); }[skip]
      ctor_arguments                  { $$ = c.end_new_object($skip); }
    ;

static_or_variable_string
    : T_STRING { $$ = c.name($1); }
    | r_cvar
    ;

ctor_arguments: %empty | '(' arguments ')' ;

arguments: %empty | non_empty_arguments ;
non_empty_arguments: argument | non_empty_arguments ',' argument ;

argument
    : expr_without_variable { c.emit_pass_value($1); }
    | cvar                  { c.emit_pass_variable(); }
    | '&' w_cvar            { c.emit_pass_reference($2); }
    ;

// Variables. A cvar has no value: its fetches are queued in the Compiler until its use is known.

r_cvar:  cvar { $$ = c.end_variable_parse(FetchMode::read); } ;
w_cvar:  cvar { $$ = c.end_variable_parse(FetchMode::write); } ;
rw_cvar: cvar { $$ = c.end_variable_parse(FetchMode::read_write); } ;

cvar: cvar_without_objects | cvar_without_objects T_OBJECT_OPERATOR ref_list ;

cvar_without_objects
    : reference_variable
    | simple_indirect_reference reference_variable { c.emit_indirect_fetch($1); }
    ;

simple_indirect_reference
    : '$'                           { $$ = 1; }
    | simple_indirect_reference '$' { $$ = $1 + 1; }
    ;

reference_variable
    : compound_variable                     { c.note_globals_use($1); c.begin_variable($1); }
    | reference_variable '[' dim_offset ']' { c.add_element_fetch($3); }
    | reference_variable '{' expr '}'       { c.add_element_fetch($3); }
    ;

compound_variable
    : T_VARIABLE       { $$ = c.name($1); }
    | '$' '{' expr '}' { $$ = $expr; }
    ;

dim_offset
    : %empty { $$ = {}; }
    | expr
    ;

ref_list: object_property | ref_list T_OBJECT_OPERATOR object_property ;

object_property
    : object_dim_list
    | cvar_without_objects { c.add_property_fetch(c.end_variable_parse(FetchMode::read)); }
    ;

object_dim_list
    : variable_name                      { c.add_property_fetch($1); }
    | object_dim_list '[' dim_offset ']' { c.add_element_fetch($3); }
    | object_dim_list '{' expr '}'       { c.add_element_fetch($3); }
    ;

variable_name
    : T_STRING     { $$ = c.name($1); }
    | '{' expr '}' { $$ = $expr; }
    ;

// Literals

scalar
    : common_scalar
    | T_STRING                                  { $$ = c.emit_operator(OP_FETCH_CONSTANT, c.name($1)); }
    | T_STRING_VARNAME                          { $$ = c.name($1); }
    | '"' encaps_list '"'                       { $$ = $2; }
    | '\'' encaps_list '\''                     { $$ = $2; }
    | T_START_HEREDOC encaps_list T_END_HEREDOC { c.end_heredoc(); $$ = $2; }
    ;

common_scalar
    : T_LNUMBER                  { $$ = c.constant($1); }
    | T_DNUMBER                  { $$ = c.constant($1); }
    | T_CONSTANT_ENCAPSED_STRING { $$ = c.constant(unquote_constant_string($1)); }
    | T_LINE                     { $$ = c.constant($1); }
    | T_FILE                     { $$ = c.constant($1); }
    ;

// Leaves its value as the Compiler's newest constant.
static_scalar
    : common_scalar
    | T_STRING          { c.constant(Value::constant($1)); }
    | '+' static_scalar
    | '-' static_scalar { c.negate_static_scalar(); }
    | T_ARRAY '(' { c.static_array_init(); } static_array_pair_list ')'
    ;

static_array_pair_list: %empty | non_empty_static_array_pair_list possible_comma ;
non_empty_static_array_pair_list: static_array_pair | non_empty_static_array_pair_list ',' static_array_pair ;

static_array_pair
    : static_scalar                              { c.static_array_add(false); }
    | static_scalar T_DOUBLE_ARROW static_scalar { c.static_array_add(true); }
    ;

encaps_list
    : %empty                                { $$ = c.emit_string_init(); }
    | encaps_list encaps_var                { $$ = c.emit_string_add_variable($1); }
    | encaps_list T_STRING                  { $$ = c.emit_string_add_text($1, $2); }
    | encaps_list T_NUM_STRING              { $$ = c.emit_string_add_text($1, $2); }
    | encaps_list T_ENCAPSED_AND_WHITESPACE { $$ = c.emit_string_add_text($1, $2); }
    | encaps_list T_BAD_CHARACTER           { $$ = c.emit_string_add_text($1, $2); }
    | encaps_list T_CHARACTER               { $$ = c.emit_string_add_text($1, {&$2, 1}); }
    | encaps_list '['                       { $$ = c.emit_string_add_text($1, "["); }
    | encaps_list ']'                       { $$ = c.emit_string_add_text($1, "]"); }
    | encaps_list '{'                       { $$ = c.emit_string_add_text($1, "{"); }
    | encaps_list '}'                       { $$ = c.emit_string_add_text($1, "}"); }
    | encaps_list T_OBJECT_OPERATOR         { $$ = c.emit_string_add_text($1, "->"); }
    ;

// Of these forms only "$GLOBALS", "$GLOBALS[...]" and "{$GLOBALS...}" count as naming that variable.
encaps_var
    : T_VARIABLE
      { const Operand name = c.name($1); c.note_globals_use(name); c.begin_variable(name); }
    | T_VARIABLE '[' { c.begin_variable_parse(); } encaps_var_offset[index] ']'
      { const Operand name = c.name($1); c.note_globals_use(name); c.add_variable_fetch(name);
        c.add_element_fetch($index); }
    | T_VARIABLE T_OBJECT_OPERATOR T_STRING
      { c.begin_variable(c.name($1)); c.add_property_fetch(c.name($3)); }
    | T_DOLLAR_OPEN_CURLY_BRACES expr '}'
      { c.begin_variable($expr); }
    | T_DOLLAR_OPEN_CURLY_BRACES T_STRING_VARNAME '[' expr ']' '}'
      { c.begin_variable(c.name($2)); c.add_element_fetch($expr); }
    | T_CURLY_OPEN cvar '}'
    ;

encaps_var_offset
    : T_STRING     { $$ = c.name($1); }
    | T_NUM_STRING { $$ = c.constant($1); }
    | T_VARIABLE   { $$ = c.add_variable_fetch(c.name($1)); }
    ;

%%

// What was expected is named only if there are few enough possibilities.
static int yyreport_syntax_error(const yypcontext_t* error, ParseContext&, Compiler&) {
    std::array<yysymbol_kind_t, 4> expected{};
    const int count = yypcontext_expected_tokens(error, expected.data(), expected.size());
    String message = "parse error";
    for (int i = 0; i < count; ++i) {
        message += String::format("%s `%s'", i == 0 ? ", expecting" : " or", yysymbol_name(expected[i]));
    }
    vorn_report_error(Level::parse, "%s", message.c_str());
    return 0;
}

Status kiv::vorn_parse(Scanner& scanner, Compiler& compiler) {
    ParseContext context{scanner};
    return yyparse(context, compiler) == 0 ? Status::ok : Status::failed;
}
