// Rows and their values: odbc_fetch_row, odbc_fetch_into, odbc_result and odbc_result_all.
#include <algorithm>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "ext/odbc/column_data.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/functions.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr size_t buffered_read_size = 4096;  // odbc_result's buffer when the long-read length passes through

// The warning is given here, so a caller has nothing to add and just returns. The callers that ask
// ended() as well do so without a warning of their own.
bool has_no_columns(const OdbcResult& result) {
    if (!result.columns.empty()) return false;
    vorn_report_error(Level::warning, "No tuples available at this result index");
    return true;
}

// What fetch_into gives a column: the empty string for NULL and for what is not read.
enum class Outcome { value, failed };

// A column that is neither long nor binary was filled by the fetch and is taken from its bound
// buffer. The others are read from the driver now, unless the binary mode or a long-read length of
// 0 or less rules it out; the value is then the empty string, and the row goes on.
Outcome fetch_into_value(OdbcResult& result, size_t index, String& value) {
    const OdbcColumn& column = result.columns[index];
    if (!odbc_is_long_or_binary(column.type)) {
        value = String(column.bound_value().value_or(""));
        return Outcome::value;
    }
    value = String();
    const bool binary = odbc_is_binary(column.type);
    if (binary && result.binmode <= odbc_binmode_passthru) return Outcome::value;
    if (result.longreadlen <= 0) return Outcome::value;
    // Bytes come raw in the return mode. In a higher mode SQL_C_CHAR makes the driver convert a
    // binary column to hexadecimal text, so the byte 0x4A arrives as 4A.
    const SQLSMALLINT buffer_type =
        binary && result.binmode == odbc_binmode_return ? SQL_C_BINARY : SQL_C_CHAR;
    // The limit is the long-read length itself for both buffer types: 4096 stays 4096 here, while
    // read_result passes 4095 for SQL_C_CHAR.
    ColumnRead read = odbc_read_column(result, static_cast<SQLUSMALLINT>(index + 1), buffer_type,
                                       static_cast<size_t>(result.longreadlen));
    if (read.status == ColumnRead::Status::failed) return Outcome::failed;
    value = std::move(read.bytes);
    return Outcome::value;
}

}  // namespace

void fn_odbc_fetch_row(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    const Long number = call.has(1) ? call.integer(1) : 0;
    if (has_no_columns(*result) || result->ended()) return call.returns(false);
    // The counter below is changed after a row came, so a call that finds none leaves it to the
    // last row counted. Asking for row 5 sets it to 5, and the next call without a number makes it
    // 6.
    if (odbc_fetch(*result, call.has(1) ? number : 0) != Row::came) return call.returns(false);
    result->fetched = call.has(1) ? number : result->fetched + 1;
    call.returns(true);
}

// Only the keys 0 to the number of columns less one are replaced; other elements of the array stay.
void fn_odbc_fetch_into(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const Long number = call.has(2) ? call.integer(2) : -1;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    if (has_no_columns(*result) || result->ended()) return call.returns(false);
    // The variable becomes an array before the fetch, so it is one afterwards even if no row came.
    Value& target = call.writable(1);
    if (!target.is_array()) target = Array();
    const ArrayRef row = target.hold_table();
    if (odbc_fetch(*result, number) != Row::came) return call.returns(false);
    // The number asked for counts only when it is positive and the result fetches by absolute
    // position. With 3 rows fetched and row 10 asked for, the counter becomes 10 if fetch_absolute
    // is set, and 4 if it is not.
    result->fetched = number > 0 && result->fetch_absolute ? number : result->fetched + 1;
    for (size_t index = 0; index < result->columns.size(); ++index) {
        String value;
        // Values already set stay in the array: if the third column fails, the keys 0 and 1 hold
        // the new row and the call returns false. The result is asked whether it ended before the
        // next column is touched.
        if (fetch_into_value(*result, index, value) == Outcome::failed || result->ended())
            return call.returns(false);
        row->set(static_cast<Long>(index), Value(std::move(value)));
    }
    call.returns(static_cast<Long>(result->columns.size()));
}

namespace {

// The column that the field argument names, from 0; none after a warning.
std::optional<size_t> field_of(Call& call, const OdbcResult& result) {
    // The type of the argument decides, not its look: the string "2" is searched for as a column
    // name, while the integer 2 means the second column.
    if (call[1].is_string()) {
        const String name = call.string(1);
        if (has_no_columns(result)) return std::nullopt;
        const auto found = std::ranges::find_if(result.columns, [&](const OdbcColumn& column) {
            return ascii::equal_nocase(column.name, name.view());
        });
        if (found != result.columns.end()) return static_cast<size_t>(found - result.columns.begin());
        vorn_report_error(Level::warning, "Field %s not found", name.c_str());
        return std::nullopt;
    }
    const Long number = call.integer(1);
    if (has_no_columns(result)) return std::nullopt;
    // With three columns, 1 to 3 become the indexes 0 to 2, and 0, -1 and 4 are refused with the
    // same warning. Testing for less than 1 first keeps a negative number out of the cast, which
    // would make it huge.
    if (number < 1 || static_cast<size_t>(number) > result.columns.size()) {
        vorn_report_error(Level::warning, "Field index is larger than the number of fields");
        return std::nullopt;
    }
    return static_cast<size_t>(number - 1);
}

// A binary column with binary mode 0, and a long one with a long-read length of 0 or less, go to the output.
void read_result(Call& call, OdbcResult& result, size_t index) {
    const OdbcColumn& column = result.columns[index];
    if (!odbc_is_long_or_binary(column.type)) return call.returns_or_false(column.bound_value());
    const auto number = static_cast<SQLUSMALLINT>(index + 1);
    const bool binary = odbc_is_binary(column.type);
    // Mode 0 and the return mode both take raw bytes from a binary column; a higher mode, and a
    // long column that is not binary, use SQL_C_CHAR.
    const SQLSMALLINT buffer_type =
        binary && result.binmode <= odbc_binmode_return ? SQL_C_BINARY : SQL_C_CHAR;
    if ((binary && result.binmode <= odbc_binmode_passthru) ||
        (odbc_is_long(column.type) && result.longreadlen <= 0))
        return call.returns(odbc_pass_column_through(result, number, buffer_type));
    // A long column with a length of 0 or less has already gone to the output above, so the
    // fallback serves a column that is binary but not long. It reads up to 4096 raw bytes, or 4095
    // characters as SQL_C_CHAR.
    const size_t size = result.longreadlen > 0 ? static_cast<size_t>(result.longreadlen) : buffered_read_size;
    // A piece of SQL_C_CHAR gives up its last byte to the NUL.
    const size_t limit = buffer_type == SQL_C_CHAR ? size - 1 : size;
    ColumnRead read = odbc_read_column(result, number, buffer_type, limit);
    // A failed read and one that found no value look alike to the script: both are false.
    if (read.status != ColumnRead::Status::value) return call.returns(false);
    call.returns(std::move(read.bytes));
}

}  // namespace

// The first column whose name matches, ignoring case; the current row, or the first when none was fetched.
void fn_odbc_result(Call& call) {
    if (!call.expect_args(2)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    // The field is settled before the fetch below, so a wrong name or number does not use up a
    // row.
    const std::optional<size_t> index = field_of(call, *result);
    if (!index || result->ended()) return call.returns(false);
    // A result just executed has a counter of 0, so the first call fetches a row and counts it;
    // the next call finds 1 and reads the same row. odbc_execute sets the counter back to 0, which
    // makes this fetch happen again.
    if (result->fetched == 0) {
        if (odbc_fetch(*result) != Row::came || result->ended()) return call.returns(false);
        ++result->fetched;
    }
    read_result(call, *result, *index);
}

namespace {

// On failed, print_cell has written the closing tags itself, and the caller returns false without
// more output.
enum class Cell { printed, failed };

// Names and values go out as they are, without escaping, up to their first NUL.
Cell print_cell(OdbcResult& result, size_t index) {
    const OdbcColumn& column = result.columns[index];
    if (!odbc_is_long_or_binary(column.type)) {
        const std::optional<std::string_view> value = column.bound_value();
        if (!value) {
            kiv_output_write("<td>&nbsp;</td>");
        } else {
            // A value of the bytes ab, NUL, cd prints as ab. Without a NUL, find gives npos and
            // substr keeps the whole value.
            kiv_output_write(String::concat({"<td>", value->substr(0, value->find('\0')), "</td>"}));
        }
        return Cell::printed;
    }
    const bool binary = odbc_is_binary(column.type);
    // Nothing is passed through to the output here, unlike in odbc_result: such a cell gets a
    // fixed text, and the driver is not asked for its data.
    if ((binary && result.binmode <= odbc_binmode_passthru) || result.longreadlen <= 0) {
        kiv_output_write("<td>Not printable</td>");
        return Cell::printed;
    }
    // The binary mode alone decides, so in the return mode a long text column is read as
    // SQL_C_BINARY too and keeps the full size as its limit.
    const SQLSMALLINT buffer_type = result.binmode == odbc_binmode_return ? SQL_C_BINARY : SQL_C_CHAR;
    const auto size = static_cast<size_t>(result.longreadlen);
    const ColumnRead read = odbc_read_column(result, static_cast<SQLUSMALLINT>(index + 1), buffer_type,
                                             buffer_type == SQL_C_CHAR ? size - 1 : size);
    if (read.status == ColumnRead::Status::failed) {
        kiv_output_write("</td></tr></table>");
        return Cell::failed;
    }
    kiv_output_write("<td>");
    if (read.status != ColumnRead::Status::value) {
        kiv_output_write("&nbsp;</td>");
    } else {
        const std::string_view bytes = read.bytes.view();
        kiv_output_write(String::concat({bytes.substr(0, bytes.find('\0')), "</td>"}));
    }
    return Cell::printed;
}

}  // namespace

// Returns the row counter, which goes on from the rows fetched before.
void fn_odbc_result_all(Call& call) {
    if (!call.expect_at_least(1)) return;
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    const String attributes = call.string_or(1, "");
    if (has_no_columns(*result) || result->ended()) return call.returns(false);
    // The first fetch comes before the table is opened, so a failure here writes nothing and an
    // empty result writes just the heading and returns 0.
    Row row = odbc_fetch(*result);
    if (row == Row::failed) return call.returns(false);
    if (row == Row::none) {
        kiv_output_write("<h2>No rows found</h2>\n");
        return call.returns(0);
    }
    kiv_output_write(call.has(1) ? String::concat({"<table ", attributes.view(), " ><tr>"})
                                 : String("<table><tr>"));
    // The names are copied first, so that the loop that writes does not walk the result's own
    // columns, which script code run during output could change.
    std::vector<std::string> names;
    for (const OdbcColumn& column : result->columns) names.push_back(column.name);
    for (const std::string& name : names) kiv_output_write(String::concat({"<th>", name, "</th>"}));
    kiv_output_write("</tr>\n");
    while (row == Row::came) {
        vorn_poll_interrupt();
        // Asked again in each round, after the interrupt poll and before the columns are used,
        // since the result may have ended or lost its columns since the last row.
        if (result->ended() || result->columns.empty()) return call.returns(false);
        // With two rows fetched earlier and three left, three are printed and 5 is returned.
        ++result->fetched;
        kiv_output_write("<tr>");
        for (size_t index = 0; index < result->columns.size(); ++index) {
            if (print_cell(*result, index) == Cell::failed) return call.returns(false);
            if (result->ended()) return call.returns(false);
        }
        kiv_output_write("</tr>\n");
        if (result->ended()) return call.returns(false);
        row = odbc_fetch(*result);
    }
    if (row == Row::failed) return call.returns(false);
    kiv_output_write("</table>\n");
    call.returns(result->fetched);
}

}  // namespace kiv
