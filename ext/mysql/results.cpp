// The functions on result sets: rows, single fields, column descriptions, cursors.
#include <array>

#include "engine/core/ascii.h"
#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/module/classes.h"
#include "ext/mysql/functions.h"
#include "ext/mysql/result.h"
#include "main/core_settings.h"
#include "main/slashes.h"

namespace kiv {
namespace {

// The column flags that scripts are told of, in the order of mysql_field_flags. Other bits give no word.
struct FlagWord {
    // A mask from the client library's header, tested against the flags of a column.
    unsigned bit;
    const char* word;
};

// The size must grow with the list: an entry too many does not compile, while a size too large
// leaves an entry with bit 0, which flag_text skips.
constexpr std::array<FlagWord, 12> flag_words{{
    {NOT_NULL_FLAG, "not_null"},
    {PRI_KEY_FLAG, "primary_key"},
    {UNIQUE_KEY_FLAG, "unique_key"},
    {MULTIPLE_KEY_FLAG, "multiple_key"},
    {BLOB_FLAG, "blob"},
    {UNSIGNED_FLAG, "unsigned"},
    {ZEROFILL_FLAG, "zerofill"},
    {BINARY_FLAG, "binary"},
    {ENUM_FLAG, "enum"},
    {SET_FLAG, "set"},
    {AUTO_INCREMENT_FLAG, "auto_increment"},
    {TIMESTAMP_FLAG, "timestamp"},
}};

// Every server since 5.0 sends DECIMAL columns as the newer code, which counts as the old one.
constexpr int newer_decimal_type = 246;

// The switch works on the library's type codes, with 246 folded into 0 so that both decimals read
// "real". A code without a case, such as 245, gives "unknown", so callers can build a String from
// the answer without a null check.
const char* type_name(int type) {
    switch (type == newer_decimal_type ? 0 : type) {
        case 0:
        case 4:
        case 5: return "real";
        case 1:
        case 2:
        case 3:
        case 8:
        case 9: return "int";
        case 6: return "null";
        case 7: return "timestamp";
        case 10: return "date";
        case 11: return "time";
        case 12: return "datetime";
        case 13: return "year";
        case 249:
        case 250:
        case 251:
        case 252: return "blob";
        case 253:
        case 254: return "string";
        default: return "unknown";
    }
}

// Timestamps and nulls count as numbers too.
bool is_numeric_type(int type) {
    // The newer decimal code lies outside the range and needs its own test, as the folding in
    // type_name does not reach here.
    return (type >= 0 && type <= 9) || type == 13 || type == newer_decimal_type;
}

// A string_view must not be built from a null pointer, so a missing text becomes an empty one.
std::string_view text_or_empty(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// The conversion to 32 bits wraps: 4294967297 becomes 1.
Long low_bits(std::uint64_t count) {
    return static_cast<Long>(static_cast<std::uint32_t>(count));
}

// A field's bytes as the library counts them, NULs included; null for SQL's NULL.
Value field_value(const char* bytes, unsigned long length) {
    // The pointer decides, not the length: an empty string has a pointer and length 0 and stays a
    // string.
    if (bytes == nullptr) return Value();
    String text(std::string_view(bytes, length));
    return core_settings->magic_quotes_runtime ? Value(kiv_add_slashes(std::move(text)))
                                               : Value(std::move(text));
}

// For each column the positional element first, then the named one. None when the result is null or false.
std::optional<Array> fetch_into(Call& call, Long default_type, size_t most) {
    // Where no array comes back, the call has already been dealt with, so the callers have nothing
    // to add.
    if (call.count() < 1 || call.count() > most) {
        call.wrong_arg_count();
        return std::nullopt;
    }
    // A type with neither bit set, such as 0, gives an empty array, and the row is consumed all
    // the same.
    const Long type = call.has(1) ? call.integer(1) : default_type;
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return std::nullopt;
    MYSQL_RES* rows = result->rows();
    const MYSQL_ROW row = result->fetch();
    // Fetching from an unbuffered result may wait for the server, so a pending interrupt is
    // handled here, after the library has returned and before the row is used.
    vorn_poll_interrupt();
    // The lengths belong to the row fetched last, so they are asked for after the fetch and only
    // when it gave a row.
    const unsigned long* lengths = row ? mysql_fetch_lengths(rows) : nullptr;
    if (!lengths) {
        call.returns(false);
        return std::nullopt;
    }

    Array elements;
    // The column cursor is shared with mysql_fetch_field and mysql_field_seek, so it is rewound to
    // visit all columns. The loop leaves it past the last one.
    mysql_field_seek(rows, 0);
    for (Long column = 0; const MYSQL_FIELD* field = mysql_fetch_field(rows); ++column) {
        const Value value = field_value(row[column], lengths[column]);
        // With both bits set, a first column "id" holding 7 is set under 0 and then under "id",
        // each time as a copy of its own. Columns of the same name share one named key but keep
        // separate positions.
        if ((type & mysql_num) != 0) elements.set(column, ValueRef(value.copy()));
        if ((type & mysql_assoc) != 0) elements.set(text_or_empty(field->name), ValueRef(value.copy()));
    }
    return elements;
}

// With three rows, 0 to 2 pass while -1 and 3 fail; an empty result has no valid row. Callers test
// buffered() first, because the library knows an unbuffered result's row count only once all rows
// are read.
bool has_row(const MysqlResult& result, Long row) {
    return row >= 0 && static_cast<std::uint64_t>(row) < mysql_num_rows(result.rows());
}

// Guards the seeks, and the direct indexing of a fetched row in fn_mysql_result_field, against an
// offset outside the result.
bool has_column(const MysqlResult& result, Long column) {
    return column >= 0 && static_cast<unsigned>(column) < mysql_num_fields(result.rows());
}

// A column given as "name" or "table.name", matched without regard to case; none after the warning.
std::optional<Long> column_named(const Resource<MysqlResult>& result, std::string_view field) {
    // The first dot splits: "t.a.b" means column "a.b" of table "t". Without a dot the table is
    // not compared, whereas ".id" asks for a column whose table name is empty.
    const size_t dot = field.find('.');
    const std::string_view table = dot == std::string_view::npos ? std::string_view() : field.substr(0, dot);
    const std::string_view name = dot == std::string_view::npos ? field : field.substr(dot + 1);
    MYSQL_RES* rows = result->rows();
    mysql_field_seek(rows, 0);
    for (Long column = 0; const MYSQL_FIELD* described = mysql_fetch_field(rows); ++column) {
        if (dot != std::string_view::npos && !ascii::equal_nocase(text_or_empty(described->table), table))
            continue;
        // The first match wins: if two joined tables both have "id", the plain name finds the
        // leftmost, and only "table.id" reaches the other.
        if (ascii::equal_nocase(text_or_empty(described->name), name)) return column;
    }
    // The two names are slices without a NUL of their own, so they are printed by size.
    vorn_report_error(Level::warning, "%.*s%s%.*s not found in MySQL result index %d",
                      static_cast<int>(table.size()), table.data(), dot == std::string_view::npos ? "" : ".",
                      static_cast<int>(name.size()), name.data(), result.id());
    return std::nullopt;
}

// The row is fetched, and the cursor moved, before the field is sought.
void fn_mysql_result_field(Call& call) {
    if (!call.expect_args(2, 3)) return;
    const Long row = call.integer(1);
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    // An unbuffered result can only go on: the library's seek would do nothing, and the row be another.
    if (!result->buffered() || !has_row(*result, row))
        return call.fail("Unable to jump to row %d on MySQL result index %d", row, result.id());
    // The fetch after this seek moves the row cursor on: once row 2 has been read here,
    // mysql_fetch_row gives row 3.
    mysql_data_seek(result->rows(), static_cast<std::uint64_t>(row));
    // Goes through MysqlResult rather than the library, so that holds_row() is kept up to date for
    // mysql_fetch_lengths.
    const MYSQL_ROW fetched = result->fetch();
    const unsigned long* lengths = fetched ? mysql_fetch_lengths(result->rows()) : nullptr;
    if (!lengths) return call.returns(false);

    Long column = 0;
    if (call.has(2)) {
        // The argument's type decides: the string "1" is sought as a column name, the integer 1 is
        // an offset.
        if (call[2].is_string()) {
            const std::optional<Long> named = column_named(result, call.string(2));
            if (!named) return call.returns(false);
            column = *named;
        } else {
            column = call.integer(2);
            if (!has_column(*result, column)) return call.fail("Bad column offset specified");
        }
    }
    call.returns(field_value(fetched[column], lengths[column]));
}

// The column functions share the range check and the cursor's move.
const MYSQL_FIELD* column_at(Call& call, const Resource<MysqlResult>& result, Long column) {
    // A null return means that the call has its answer already, so the caller only has to stop.
    if (!has_column(*result, column)) {
        call.fail("Field %d is invalid for MySQL result index %d", column, result.id());
        return nullptr;
    }
    // Fetching the description steps the cursor on: after a question about column 1,
    // mysql_fetch_field without an offset describes column 2.
    mysql_field_seek(result->rows(), static_cast<unsigned>(column));
    const MYSQL_FIELD* field = mysql_fetch_field(result->rows());
    if (!field) call.returns(false);
    return field;
}

// Words are joined by single spaces in table order, as in "not_null primary_key"; without a known
// flag the text is empty.
String flag_text(unsigned flags) {
    String text;
    for (const FlagWord& flag : flag_words) {
        if ((flags & flag.bit) == 0) continue;
        if (!text.empty()) text += ' ';
        text += flag.word;
    }
    return text;
}

// The argument checks are shared, and `describe` runs only for a column that was found.
template <auto describe>
void fn_field_info(Call& call) {
    if (!call.expect_args(2)) return;
    const Long column = call.integer(1);
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    if (const MYSQL_FIELD* field = column_at(call, result, column)) call.returns(describe(*field));
}

Value column_name(const MYSQL_FIELD& field) {
    return String(text_or_empty(field.name));
}

// A computed column, as in SELECT 1+1, belongs to no table and gives an empty string.
Value column_table(const MYSQL_FIELD& field) {
    return String(text_or_empty(field.table));
}

Value column_length(const MYSQL_FIELD& field) {
    return low_bits(field.length);
}

Value column_type(const MYSQL_FIELD& field) {
    return String(type_name(field.type));
}

Value column_flags(const MYSQL_FIELD& field) {
    return flag_text(field.flags);
}

// Scripts get the integer 1 or 0, not the mask's own value: a set bit worth 32 gives 1.
Long flag_bit(const MYSQL_FIELD& field, unsigned bit) {
    return (field.flags & bit) != 0 ? 1 : 0;
}

Value column_object(const MYSQL_FIELD& field) {
    Array properties;
    properties.set("name", ValueRef(String(text_or_empty(field.name))));
    properties.set("table", ValueRef(String(text_or_empty(field.table))));
    // The library fills in the default only for the columns of mysql_list_fields; for other
    // results this is empty.
    properties.set("def", ValueRef(String(text_or_empty(field.def))));
    // The longest value is known only for a stored result; for an unbuffered one the library
    // leaves 0.
    properties.set("max_length", ValueRef(low_bits(field.max_length)));
    properties.set("not_null", ValueRef(flag_bit(field, NOT_NULL_FLAG)));
    properties.set("primary_key", ValueRef(flag_bit(field, PRI_KEY_FLAG)));
    properties.set("multiple_key", ValueRef(flag_bit(field, MULTIPLE_KEY_FLAG)));
    properties.set("unique_key", ValueRef(flag_bit(field, UNIQUE_KEY_FLAG)));
    // Worked out from the type code, unlike its neighbours, which come from the flags.
    properties.set("numeric", ValueRef(Long{is_numeric_type(field.type) ? 1 : 0}));
    properties.set("blob", ValueRef(flag_bit(field, BLOB_FLAG)));
    properties.set("type", ValueRef(String(type_name(field.type))));
    properties.set("unsigned", ValueRef(flag_bit(field, UNSIGNED_FLAG)));
    properties.set("zerofill", ValueRef(flag_bit(field, ZEROFILL_FLAG)));
    return vorn_init_object(std::move(properties));
}

// For an unbuffered result mysql_num_rows gives the full number only after the last row has been
// read.
template <auto count>
void fn_result_count(Call& call) {
    if (!call.expect_args(1)) return;
    if (const auto result = call.resource<MysqlResult>(0)) call.returns(low_bits(count(result->rows())));
}

}  // namespace

void fn_mysql_result(Call& call) {
    fn_mysql_result_field(call);
}

void fn_mysql_num_rows(Call& call) {
    fn_result_count<mysql_num_rows>(call);
}

void fn_mysql_num_fields(Call& call) {
    fn_result_count<mysql_num_fields>(call);
}

void fn_mysql_fetch_row(Call& call) {
    if (auto row = fetch_into(call, mysql_num, 1)) call.returns(Value(std::move(*row)));
}

void fn_mysql_fetch_assoc(Call& call) {
    if (auto row = fetch_into(call, mysql_assoc, 1)) call.returns(Value(std::move(*row)));
}

// Only this function and mysql_fetch_object accept a second argument that replaces the default
// type.
void fn_mysql_fetch_array(Call& call) {
    if (auto row = fetch_into(call, mysql_both, 2)) call.returns(Value(std::move(*row)));
}

// With positions asked for, the columns' numbers become property names.
void fn_mysql_fetch_object(Call& call) {
    if (auto row = fetch_into(call, mysql_assoc, 2)) call.returns(vorn_init_object(std::move(*row)));
}

void fn_mysql_data_seek(Call& call) {
    if (!call.expect_args(2)) return;
    const Long row = call.integer(1);
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    // Even offset 0 is refused when the result has no rows.
    if (!result->buffered() || !has_row(*result, row))
        return call.fail("Offset %d is invalid for MySQL result index %d", row, result.id());
    mysql_data_seek(result->rows(), static_cast<std::uint64_t>(row));
    call.returns(true);
}

// The library keeps the last row's lengths past the end of an unbuffered result: only a row has lengths.
void fn_mysql_fetch_lengths(Call& call) {
    if (!call.expect_args(1)) return;
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    const unsigned long* lengths = result->holds_row() ? mysql_fetch_lengths(result->rows()) : nullptr;
    if (!lengths) return call.returns(false);
    Array elements;
    // The lengths have no end mark, so the number of columns bounds the loop.
    for (unsigned column = 0; column < mysql_num_fields(result->rows()); ++column)
        elements.append(ValueRef(low_bits(lengths[column])));
    call.returns(Value(std::move(elements)));
}

void fn_mysql_fetch_field(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const Long column = call.integer_or(1, 0);
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    // Without an offset the cursor simply goes on. With three columns, offset 1 describes column
    // 1, the next plain call column 2, and the one after that returns false.
    if (call.has(1)) {
        if (!has_column(*result, column)) return call.fail("MySQL:  Bad field offset");
        mysql_field_seek(result->rows(), static_cast<unsigned>(column));
    }
    const MYSQL_FIELD* field = mysql_fetch_field(result->rows());
    call.returns(field ? column_object(*field) : Value(false));
}

void fn_mysql_field_seek(Call& call) {
    if (!call.expect_args(2)) return;
    const Long column = call.integer(1);
    const auto result = call.resource<MysqlResult>(0);
    if (!result) return;
    if (!has_column(*result, column))
        return call.fail("Field %d is invalid for MySQL result index %d", column, result.id());
    // Only the cursor moves; the next mysql_fetch_field without an offset describes this column,
    // unless a row fetch moves the cursor first.
    mysql_field_seek(result->rows(), static_cast<unsigned>(column));
    call.returns(true);
}

void fn_mysql_field_name(Call& call) {
    fn_field_info<column_name>(call);
}

void fn_mysql_field_table(Call& call) {
    fn_field_info<column_table>(call);
}

void fn_mysql_field_len(Call& call) {
    fn_field_info<column_length>(call);
}

void fn_mysql_field_type(Call& call) {
    fn_field_info<column_type>(call);
}

void fn_mysql_field_flags(Call& call) {
    fn_field_info<column_flags>(call);
}

// Id 0 cannot arise, as ids start at 1; the check stays for what the function has always answered.
void fn_mysql_free_result(Call& call) {
    if (!call.expect_args(1)) return;
    if (call[0].is_resource() && call[0].as_long() == 0) return call.returns(false);
    if (const auto result = call.resource<MysqlResult>(0)) {
        // Once its last holder lets go, an unbuffered result reads its remaining rows in its
        // destructor, so freeing one early can still take time.
        result.close();
        call.returns(true);
    }
}

}  // namespace kiv
