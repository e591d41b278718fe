#include "ext/standard/function_table.h"

#include "ext/standard/arrays/functions.h"
#include "ext/standard/encodings/functions.h"
#include "ext/standard/math/functions.h"
#include "ext/standard/strings/functions.h"
#include "ext/standard/values/functions.h"

namespace kiv {
namespace {

// Scripts can see the order.
constexpr FunctionEntry rows[] = {
    {"strrev", fn_strrev},
    {"substr", fn_substr},
    {"str_repeat", fn_str_repeat},
    {"rand", fn_rand},
    {"srand", fn_srand},
    {"getrandmax", fn_getrandmax},
    {"mt_rand", fn_mt_rand},
    {"mt_srand", fn_mt_srand},
    {"mt_getrandmax", fn_mt_getrandmax},
    {"base64_decode", fn_base64_decode},
    {"base64_encode", fn_base64_encode},
    {"abs", fn_abs},
    {"ceil", fn_ceil},
    {"floor", fn_floor},
    {"round", fn_round},
    {"sin", fn_sin},
    {"cos", fn_cos},
    {"tan", fn_tan},
    {"asin", fn_asin},
    {"acos", fn_acos},
    {"atan", fn_atan},
    {"atan2", fn_atan2},
    {"sinh", fn_sinh},
    {"cosh", fn_cosh},
    {"tanh", fn_tanh},
    {"pi", fn_pi},
    {"is_finite", fn_is_finite},
    {"is_nan", fn_is_nan},
    {"is_infinite", fn_is_infinite},
    {"pow", fn_pow},
    {"exp", fn_exp},
    {"log", fn_log},
    {"log10", fn_log10},
    {"sqrt", fn_sqrt},
    {"hypot", fn_hypot},
    {"deg2rad", fn_deg2rad},
    {"rad2deg", fn_rad2deg},
    {"bindec", fn_bindec},
    {"hexdec", fn_hexdec},
    {"octdec", fn_octdec},
    {"decbin", fn_decbin},
    {"decoct", fn_decoct},
    {"dechex", fn_dechex},
    {"base_convert", fn_base_convert},
    {"number_format", fn_number_format},
    {"fmod", fn_fmod},
    {"uniqid", fn_uniqid},
    {"convert_cyr_string", fn_convert_cyr_string},
    {"serialize", fn_serialize},
    {"unserialize", fn_unserialize},
    {"var_dump", fn_var_dump},
    {"var_export", fn_var_export},
    {"debug_zval_dump", fn_debug_zval_dump},
    {"print_r", fn_print_r},
    {"intval", fn_intval},
    {"floatval", fn_floatval},
    {"doubleval", fn_floatval},
    {"strval", fn_strval},
    {"gettype", fn_gettype},
    {"settype", fn_settype, by_reference<1>},
    {"is_null", fn_is_null},
    {"is_resource", fn_is_resource},
    {"is_bool", fn_is_bool},
    {"is_long", fn_is_long},
    {"is_float", fn_is_float},
    {"is_int", fn_is_long},
    {"is_integer", fn_is_long},
    {"is_double", fn_is_float},
    {"is_real", fn_is_float},
    {"is_numeric", fn_is_numeric},
    {"is_string", fn_is_string},
    {"is_array", fn_is_array},
    {"is_object", fn_is_object},
    {"is_scalar", fn_is_scalar},
    {"is_callable", fn_is_callable, by_reference<3>},
    {"crypt", fn_crypt},
    {"lcg_value", fn_lcg_value},
    {"count", fn_count},
    {"min", fn_min},
    {"max", fn_max},
    {"array_sum", fn_array_sum},
    {"sizeof", fn_count},
    {"assert", fn_assert},
    {"assert_options", fn_assert_options},
};

}  // namespace

constinit const std::span<const FunctionEntry> standard_functions = rows;

}  // namespace kiv
