// What a result says of its columns, and how it reads long and binary ones: odbc_num_fields, the field_*
// functions, odbc_binmode and odbc_longreadlen.
#include <algorithm>
#include <array>

#include "engine/core/ascii.h"
#include "engine/core/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/settings.h"

namespace kiv {
namespace {

// Room for 31 characters of a type name and the NUL.
constexpr size_t type_name_size = 32;

// The column number from 1, checked in three steps; none after a warning.
std::optional<SQLUSMALLINT> column_number(Call& call, Resource<OdbcResult>& result) {
    if (!call.expect_at_least(2)) return std::nullopt;
    result = odbc_result_argument(call, 0);
    if (!result) return std::nullopt;
    const Long number = call.integer(1);
    if (result->ended()) return std::nullopt;
    const size_t count = result->columns.size();
    // The order picks the message: with three columns, 4 is larger than the number of fields,
    // while 0 and -1 fall through to the last test. The check for a positive number guards the
    // cast, since -1 as size_t would be huge and get the wrong message.
    const char* refusal = count == 0 ? "No tuples available at this result index"
                          : number > 0 && static_cast<size_t>(number) > count
                              ? "Field index larger than number of fields"
                          : number < 1 ? "Field numbering starts at 1"
                                       : nullptr;
    if (refusal == nullptr) return static_cast<SQLUSMALLINT>(number);
    call.fail("%s", refusal);
    return std::nullopt;
}

// The result is declared here and filled by column_number, so it is held until the driver has
// answered. The value starts at 0, which is what the script gets if the driver writes none.
void numeric_attribute(Call& call, SQLUSMALLINT attribute) {
    Resource<OdbcResult> result;
    const std::optional<SQLUSMALLINT> number = column_number(call, result);
    if (!number) return;
    SQLLEN value = 0;
    SQLColAttributes(result->statement(), *number, attribute, nullptr, 0, nullptr, &value);
    // Matters where SQLLEN is wider than Long: a value out of range becomes the nearest limit
    // instead of wrapping.
    call.returns(static_cast<Long>(std::clamp<SQLLEN>(value, long_min, long_max)));
}

// The first argument is a result, or anything else that converts to 0 for the defaults of results made later.
template <Long OdbcResult::*setting, Long OdbcSettings::*default_setting>
void set_reading(Call& call) {
    if (!call.expect_at_least(2)) return;
    if (!call[0].is_resource() && call[0].to_long() == 0) {
        (*odbc_settings).*default_setting = call.integer(1);
        // Just the defaults change on this path; results that already exist keep the settings they
        // have.
        odbc_settings->defaults_changed_by_script = true;
        return call.returns(true);
    }
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    (*result).*setting = call.integer(1);
    call.returns(true);
}

}  // namespace

// A result without columns gives 0 and no warning, so a script can ask this before it calls the
// field functions, which do warn.
void fn_odbc_num_fields(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    call.returns(static_cast<Long>(result->columns.size()));
}

void fn_odbc_field_name(Call& call) {
    Resource<OdbcResult> result;
    // Script numbers start at 1 and the vector at 0, hence the subtraction; column_number has made
    // sure that it cannot go below 0.
    if (const std::optional<SQLUSMALLINT> number = column_number(call, result))
        call.returns(result->columns[*number - 1].name);
}

void fn_odbc_field_type(Call& call) {
    Resource<OdbcResult> result;
    const std::optional<SQLUSMALLINT> number = column_number(call, result);
    if (!number) return;
    std::array<char, type_name_size> name{};
    SQLSMALLINT length = 0;
    SQLColAttributes(result->statement(), *number, SQL_COLUMN_TYPE_NAME, name.data(), name.size(), &length,
                     nullptr);
    // Ends the string in the buffer even if the driver filled all 32 bytes, since the view below
    // is measured up to the first NUL.
    name.back() = '\0';
    call.returns(std::string_view(name.data()));
}

// The precision, not the size in bytes: a DECIMAL(10,2) column gives 10, and its scale below gives
// 2.
void fn_odbc_field_len(Call& call) {
    numeric_attribute(call, SQL_COLUMN_PRECISION);
}

void fn_odbc_field_scale(Call& call) {
    numeric_attribute(call, SQL_COLUMN_SCALE);
}

// The last column whose name matches, ignoring case, unlike odbc_result; no match is no warning.
void fn_odbc_field_num(Call& call) {
    if (!call.expect_at_least(2)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    const String name = call.string(1);
    if (result->columns.empty()) return call.fail("No tuples available at this result index");
    // 0 can stand for no match because field numbers start at 1. The loop runs on after a match:
    // with the columns id, name and ID, the name id gives 3, where odbc_result would read column
    // 1.
    Long found = 0;
    for (size_t index = 0; index < result->columns.size(); ++index) {
        if (ascii::equal_nocase(result->columns[index].name, name.view()))
            found = static_cast<Long>(index + 1);
    }
    call.returns(found > 0 ? Value(found) : Value(false));
}

void fn_odbc_binmode(Call& call) {
    set_reading<&OdbcResult::binmode, &OdbcSettings::default_binmode>(call);
}

void fn_odbc_longreadlen(Call& call) {
    set_reading<&OdbcResult::longreadlen, &OdbcSettings::default_lrl>(call);
}

}  // namespace kiv
