// odbc_execute: a prepared statement's parameters, by value or from a file, and the data sent at execution.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/core/scope_guard.h"
#include "engine/value/conversions.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/functions.h"
#include "ext/odbc/resources.h"
#include "ext/odbc/statement_watch.h"
#include "main/files/access.h"
#include "platform/descriptor.h"
#include "platform/error_text.h"

namespace kiv {
namespace {

constexpr size_t piece_size = 4096;

// One parameter while the execution lasts. The bytes are the execution's own copy: the script's array can
// change whenever a warning runs script code, and the driver reads the bytes only at SQLExecute. Neither the
// value nor its length slot moves while bound, since the parameters are made at their full number first.
struct Parameter {
    String value;
    bool is_null = false;
    SQLLEN length = 0;
    Descriptor file;  // for a value written as 'path'
};

// A value of more than two bytes between single quotes names a file, whose contents are sent.
std::optional<std::string_view> file_name_of(std::string_view value) {
    if (value.size() <= 2 || !value.starts_with('\'') || !value.ends_with('\'')) return std::nullopt;
    return value.substr(1, value.size() - 2);
}

// Only a regular file: a device would never end, and a FIFO would block in open, hence O_NONBLOCK.
Descriptor open_parameter_file(std::string_view name) {
    const std::optional<Path> admitted = kiv_admit_path(Path(name), OwnerCheck::file_or_directory);
    if (!admitted) return {};
    Descriptor file = kiv_open_admitted(*admitted, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (file && (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))) return {};
    return file;
}

SQLSMALLINT buffer_type_of(SQLSMALLINT sql_type) {
    return odbc_is_binary(sql_type) ? SQL_C_BINARY : SQL_C_CHAR;
}

// The elements are converted where they stand, and the script sees strings there afterwards. False after a
// warning, when script code emptied the array meanwhile.
bool take_values(const ArrayRef& values, std::vector<Parameter>& parameters) {
    size_t taken = 0;
    for (Array::Entry& element : *values) {
        if (taken == parameters.size()) break;
        Value& value = vorn_separate_value(element.value);
        parameters[taken].is_null = value.is_null();
        parameters[taken].value = vorn_value_to_string(value);
        ++taken;
    }
    if (taken == parameters.size()) return true;
    vorn_report_error(Level::warning, "Error getting parameter");
    return false;
}

// A driver may describe the parameters only until the statement has run once with them, so what it said the
// first time is kept for the later executions. Without a description a parameter is a VARCHAR as long as the
// value.
OdbcParameterType describe(OdbcResult& result, SQLUSMALLINT number, size_t value_size) {
    OdbcParameterType type;
    SQLSMALLINT nullable = 0;
    if (cli_succeeded(SQLDescribeParam(result.statement(), number, &type.sql_type, &type.precision,
                                       &type.scale, &nullable))) {
        result.parameter_types.insert_or_assign(number, type);
        return type;
    }
    if (const auto known = result.parameter_types.find(number); known != result.parameter_types.end())
        return known->second;
    return {SQL_VARCHAR, std::max<SQLULEN>(value_size, 1), 0};
}

enum class Bound { all, refused };

Bound bind_parameters(OdbcResult& result, std::vector<Parameter>& parameters) {
    const SQLHSTMT statement = result.statement();
    for (size_t index = 0; index < parameters.size(); ++index) {
        Parameter& parameter = parameters[index];
        const auto number = static_cast<SQLUSMALLINT>(index + 1);
        const OdbcParameterType type = describe(result, number, parameter.value.size());
        const SQLSMALLINT buffer_type = buffer_type_of(type.sql_type);
        SQLPOINTER data = const_cast<char*>(parameter.value.data());  // never null, for the empty string too
        if (const std::optional<std::string_view> name = file_name_of(parameter.value.view())) {
            parameter.file = open_parameter_file(*name);
            if (!parameter.file) {
                vorn_report_error(Level::warning, "Can't open file %s", std::string(*name).c_str());
                return Bound::refused;
            }
            parameter.length = SQL_DATA_AT_EXEC;
            // SQLParamData's token. NOLINTNEXTLINE(performance-no-int-to-ptr)
            data = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(number));
        } else {
            parameter.length =
                parameter.is_null ? SQL_NULL_DATA : static_cast<SQLLEN>(parameter.value.size());
        }
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, buffer_type, type.sql_type, type.precision,
                         type.scale, data, 0, &parameter.length);
    }
    return Bound::all;
}

enum class Sent { all, read_failed, unknown_token };

// An empty file still gets one piece, of no bytes, or the driver would send NULL.
Sent send_file(SQLHSTMT statement, const Descriptor& file) {
    std::array<char, piece_size> piece;
    bool sent_any = false;
    for (;;) {
        vorn_poll_interrupt();
        const ssize_t got = read_some(file.get(), piece);
        if (got < 0) return Sent::read_failed;
        if (got == 0 && sent_any) return Sent::all;
        SQLPutData(statement, piece.data(), got);
        sent_any = true;
        if (got == 0) return Sent::all;
    }
}

// Each parameter that waits names itself by its token; the exchange ends with any other code than 99.
SQLRETURN send_data_at_execution(SQLHSTMT statement, const std::vector<Parameter>& parameters, Sent& sent) {
    sent = Sent::all;
    for (;;) {
        SQLPOINTER token = nullptr;
        const SQLRETURN code = watched(statement, [&] { return SQLParamData(statement, &token); });
        if (code != SQL_NEED_DATA) return code;
        // The token is the parameter's number, so that none is a null pointer.
        const auto number = static_cast<size_t>(reinterpret_cast<std::intptr_t>(token));
        if (number == 0 || number > parameters.size() || !parameters[number - 1].file) {
            sent = Sent::unknown_token;
        } else {
            sent = send_file(statement, parameters[number - 1].file);
        }
        if (sent != Sent::all) {
            const int error = errno;
            SQLCancel(statement);
            errno = error;
            return SQL_ERROR;
        }
    }
}

}  // namespace

void fn_odbc_execute(Call& call) {
    if (!call.expect_args(1, 2)) return;
    if (call.has(1) && !call[1].is_array())
        return vorn_report_error(Level::warning, "No array passed to odbc_execute()");
    const Resource<OdbcResult> result = odbc_result_argument(call, 0);
    if (!result) return;
    const ArrayRef values = call.has(1) ? call[1].hold_table() : ArrayRef();

    std::vector<Parameter> parameters;
    const SQLHSTMT statement = result->statement();
    // Whatever happens, a bailout included, the parameters are reset before their buffers and files go.
    const ScopeExit reset([&] {
        if (!parameters.empty() && !result->ended()) SQLFreeStmt(result->statement(), SQL_RESET_PARAMS);
    });
    if (result->parameter_count > 0) {
        if (!values) return call.fail("No parameters to SQL statement given");
        const auto wanted = static_cast<size_t>(result->parameter_count);
        if (values->size() < wanted)
            return call.fail("Not enough parameters (%d should be %d) given",
                             static_cast<Long>(values->size()), static_cast<Long>(wanted));
        parameters.resize(wanted);
        if (!take_values(values, parameters) || result->ended()) return call.returns(false);
        if (bind_parameters(*result, parameters) == Bound::refused) return call.returns(false);
    }

    if (SQLFreeStmt(statement, SQL_CLOSE) == SQL_ERROR) {
        odbc_sql_error(&result->connection(), statement, "SQLFreeStmt");
        if (result->ended()) return call.returns(false);
    }
    SQLRETURN code = watched(statement, [&] { return SQLExecute(statement); });
    result->fetched = 0;
    if (code == SQL_NEED_DATA) {
        Sent sent = Sent::all;
        code = send_data_at_execution(statement, parameters, sent);
        if (sent == Sent::read_failed) {
            call.fail("Can't read a parameter's file: %s", error_text(errno));
        } else if (cli_succeeded(code) || code == SQL_NO_DATA) {
            call.returns(true);
        }
    } else if (code == SQL_SUCCESS) {
        call.returns(true);
    } else {
        odbc_sql_error(&result->connection(), statement, "SQLExecute");
        call.returns(code == SQL_SUCCESS_WITH_INFO || code == SQL_NO_DATA);
    }
    if (!result->ended() && result->columns.empty()) result->bind_columns();
}

}  // namespace kiv
