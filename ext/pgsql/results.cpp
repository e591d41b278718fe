// The functions on the rows and columns of a result, and the request's cache of type names.
#include <cstring>

#include "engine/core/errors.h"
#include "engine/module/classes.h"
#include "engine/value/number_text.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/resources.h"
#include "ext/pgsql/settings.h"
#include "main/core_settings.h"
#include "main/slashes.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr const char* type_catalogue_statement = "select oid,typname from pg_type";

bool has_row(const PgsqlResult& result, std::int64_t row) {
    return row >= 0 && row < PQntuples(result.result());
}

bool has_column(const PgsqlResult& result, Long column) {
    return column >= 0 && column < PQnfields(result.result());
}

// A value's text ends at its first NUL. libpq counts its length; the value of a NULL is never read.
String field_text(const PgsqlResult& result, int row, int column) {
    const char* bytes = PQgetvalue(result.result(), row, column);
    const size_t length = static_cast<size_t>(PQgetlength(result.result(), row, column));
    const void* nul = std::memchr(bytes, '\0', length);
    return String(std::string_view(bytes, nul != nullptr ? static_cast<const char*>(nul) - bytes : length));
}

Value field_value(const PgsqlResult& result, int row, int column) {
    if (PQgetisnull(result.result(), row, column) != 0) return Value();
    String text = field_text(result, row, column);
    return core_settings->magic_quotes_runtime ? Value(kiv_add_slashes(std::move(text)))
                                               : Value(std::move(text));
}

// For each column the positional element first, then the named one; a later column of the same name puts its
// value in the earlier one's place.
Array row_elements(const PgsqlResult& result, int row, Long type) {
    Array elements;
    for (int column = 0; column < PQnfields(result.result()); ++column) {
        const Value value = field_value(result, row, column);
        if ((type & pgsql_num) != 0) elements.set(column, ValueRef(value.copy()));
        if ((type & pgsql_assoc) != 0) elements.set(PQfname(result.result(), column), ValueRef(value.copy()));
    }
    return elements;
}

void report_bad_row(const Call& call, std::int64_t row, Long id) {
    vorn_report_error(Level::warning, "%s() unable to jump to row %d on PostgreSQL result index %d",
                      call.name(), static_cast<Long>(row), id);
}

// Without a row, or with null, the row after the last one chosen. A chosen row is kept even when the result
// has no such row, and the next one follows it.
std::optional<Array> fetch_into(Call& call, Long default_type) {
    if (!call.expect_args(1, 3)) return std::nullopt;
    const auto result = call.resource<PgsqlResult>(0);
    if (!result) return std::nullopt;
    const Long type = call.integer_or(2, default_type);
    const bool explicit_row = call.has(1) && !call[1].is_null();
    result->row = explicit_row ? call.integer(1) : result->row + 1;
    if (!has_row(*result, result->row)) {
        if (explicit_row) report_bad_row(call, result->row, result.id());
        call.returns(false);
        return std::nullopt;
    }
    return row_elements(*result, static_cast<int>(result->row), type);
}

// libpq folds the name's case unless it is in double quotes. A COPY's result has columns without names, in
// which PQfnumber would read through a null pointer: it has no column of any name.
Long column_named(const PGresult* result, const String& name) {
    if (holds_nul(name)) return -1;
    if (PQnfields(result) > 0 && PQfname(result, 0) == nullptr) return -1;
    return PQfnumber(result, name.c_str());
}

// A text is always a column's name, "1" too.
Long column_argument(Call& call, const PgsqlResult& result, size_t position) {
    if (!call[position].is_string()) return call.integer(position);
    return column_named(result.result(), call.string(position));
}

// The two-argument form reads the current row, moving it to the first before any fetch; the three-argument
// form leaves it alone. Null after the warnings, with the result false.
template <class Give>
void fn_field_state(Call& call, Give give) {
    if (!call.expect_args(2, 3)) return;
    const auto result = call.resource<PgsqlResult>(0);
    if (!result) return;
    std::int64_t row = 0;
    if (call.count() == 2) {
        if (result->row == -1) result->row = 0;
        row = result->row;
        if (!has_row(*result, row)) return call.returns(false);
    } else {
        row = call.integer(1);
        if (!has_row(*result, row)) {
            report_bad_row(call, row, result.id());
            return call.returns(false);
        }
    }
    const Long column = column_argument(call, *result, call.count() - 1);
    if (!has_column(*result, column)) return call.fail("%s() bad column offset specified", call.name());
    call.returns(give(*result, static_cast<int>(row), static_cast<int>(column)));
}

// The server's catalogue fills the cache for every type at once, on the link of the result. Its OIDs are
// unsigned, and so are the cache's keys.
String type_name(PgsqlConnection& connection, Oid type) {
    std::map<std::uint32_t, String>& names = pgsql_request->type_names;
    if (const auto known = names.find(type); known != names.end()) return known->second;
    const PgsqlResultHandle catalogue = connection.execute(type_catalogue_statement);
    if (!catalogue) return String();
    const int oid_column = PQfnumber(catalogue.get(), "oid");
    const int name_column = PQfnumber(catalogue.get(), "typname");
    if (oid_column < 0 || name_column < 0) return String();
    String chosen;
    for (int row = 0; row < PQntuples(catalogue.get()); ++row) {
        if (PQgetisnull(catalogue.get(), row, oid_column) != 0 ||
            PQgetisnull(catalogue.get(), row, name_column) != 0)
            continue;
        const Reading<std::uint32_t> oid = read_unsigned(PQgetvalue(catalogue.get(), row, oid_column));
        const String name(PQgetvalue(catalogue.get(), row, name_column));
        names.insert_or_assign(oid.value, name);
        if (oid.value == type && chosen.empty()) chosen = name;
    }
    return chosen;
}

template <class Give>
void fn_field_info(Call& call, Give give) {
    if (!call.expect_args(2)) return;
    const auto result = call.resource<PgsqlResult>(0);
    if (!result) return;
    const Long column = call.integer(1);
    if (!has_column(*result, column)) return call.fail("%s() bad field offset specified", call.name());
    call.returns(give(*result, static_cast<int>(column)));
}

}  // namespace

void fn_pg_fetch_row(Call& call) {
    if (auto row = fetch_into(call, pgsql_num)) call.returns(Value(std::move(*row)));
}

void fn_pg_fetch_array(Call& call) {
    if (auto row = fetch_into(call, pgsql_both)) call.returns(Value(std::move(*row)));
}

// Column numbers become property names as they are.
void fn_pg_fetch_object(Call& call) {
    if (auto row = fetch_into(call, pgsql_both)) call.returns(vorn_init_object(std::move(*row)));
}

// No slashes are added here, whatever magic_quotes_runtime says.
void fn_pg_fetch_result(Call& call) {
    fn_field_state(call, [](const PgsqlResult& result, int row, int column) {
        return PQgetisnull(result.result(), row, column) != 0 ? Value()
                                                              : Value(field_text(result, row, column));
    });
}

void fn_pg_field_prtlen(Call& call) {
    fn_field_state(call, [](const PgsqlResult& result, int row, int column) {
        return Value(static_cast<Long>(PQgetlength(result.result(), row, column)));
    });
}

void fn_pg_field_is_null(Call& call) {
    fn_field_state(call, [](const PgsqlResult& result, int row, int column) {
        return Value(static_cast<Long>(PQgetisnull(result.result(), row, column)));
    });
}

void fn_pg_field_name(Call& call) {
    fn_field_info(call, [](const PgsqlResult& result, int column) {
        const char* name = PQfname(result.result(), column);
        return Value(String(name != nullptr ? name : ""));
    });
}

void fn_pg_field_size(Call& call) {
    fn_field_info(call, [](const PgsqlResult& result, int column) {
        return Value(static_cast<Long>(PQfsize(result.result(), column)));
    });
}

void fn_pg_field_type(Call& call) {
    fn_field_info(call, [](const PgsqlResult& result, int column) {
        return Value(type_name(result.connection(), PQftype(result.result(), column)));
    });
}

void fn_pg_field_num(Call& call) {
    if (!call.expect_args(2)) return;
    const auto result = call.resource<PgsqlResult>(0);
    if (!result) return;
    call.returns(column_named(result->result(), call.string(1)));
}

}  // namespace kiv
