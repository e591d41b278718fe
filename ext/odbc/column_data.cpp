// Fetching a row, and reading a column on demand: in pieces into memory, or passed through to the output.
#include "ext/odbc/column_data.h"

#include <algorithm>
#include <array>

#include "engine/core/bailout.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/statement_watch.h"
#include "main/output/output.h"

namespace kiv {
namespace {

constexpr size_t first_piece = 64 * 1024;
constexpr size_t largest_piece = 1024 * 1024;
constexpr size_t pass_through_piece = 4095;

size_t terminator_of(SQLSMALLINT buffer_type) {
    return buffer_type == SQL_C_CHAR ? 1 : 0;
}

}  // namespace

// With SQLExtendedFetch the driver wants a row count and a status for each row of the rowset, which is one.
Row odbc_fetch(OdbcResult& result, Long number) {
    const SQLHSTMT statement = result.statement();
    SQLRETURN code = SQL_ERROR;
    const char* call = "SQLFetch";
    if (result.fetch_absolute) {
        call = "SQLExtendedFetch";
        SQLULEN rows = 0;
        std::array<SQLUSMALLINT, 1> status{};
        code = watched(statement, [&] {
            return number > 0 ? SQLExtendedFetch(statement, SQL_FETCH_ABSOLUTE, number, &rows, status.data())
                              : SQLExtendedFetch(statement, SQL_FETCH_NEXT, 1, &rows, status.data());
        });
    } else {
        code = watched(statement, [&] { return SQLFetch(statement); });
    }
    if (cli_succeeded(code)) return Row::came;
    if (code != SQL_ERROR) return Row::none;
    odbc_sql_error(&result.connection(), statement, call);
    return Row::failed;
}

// Only the codes 0 and 1 deliver data, and no length is trusted beyond the piece it describes. The slot holds
// what was left before the call, or SQL_NO_TOTAL; code 1 with more left than the piece is a full piece.
ColumnRead odbc_read_column(OdbcResult& result, SQLUSMALLINT number, SQLSMALLINT buffer_type, size_t limit) {
    const SQLHSTMT statement = result.statement();
    const size_t terminator = terminator_of(buffer_type);
    ColumnRead read{ColumnRead::Status::value, String()};
    size_t piece = std::min(limit, first_piece);
    for (bool first = true;; first = false) {
        const size_t kept = read.bytes.size();
        const std::span<char> room = read.bytes.extend(piece + terminator);
        SQLLEN slot = 0;
        const SQLRETURN code =
            SQLGetData(statement, number, buffer_type, room.data(), static_cast<SQLLEN>(room.size()), &slot);
        if (!cli_succeeded(code) || slot == SQL_NULL_DATA) {
            read.bytes.truncate(kept);
            if (code == SQL_ERROR) {
                odbc_sql_error(&result.connection(), statement, "SQLGetData");
                return {ColumnRead::Status::failed, String()};
            }
            if (first)
                read.status = slot == SQL_NULL_DATA && cli_succeeded(code) ? ColumnRead::Status::null
                                                                           : ColumnRead::Status::no_data;
            return read;
        }
        const bool more = code == SQL_SUCCESS_WITH_INFO && (slot < 0 || static_cast<size_t>(slot) > piece);
        read.bytes.truncate(kept + (more || slot < 0 ? piece : static_cast<size_t>(slot)));
        if (!more || read.bytes.size() >= limit) return read;
        vorn_poll_interrupt();
        const size_t left = slot > 0 ? static_cast<size_t>(slot) - piece : piece * 2;
        piece = std::min({limit - read.bytes.size(), left, largest_piece});
    }
}

// Each full piece of SQL_C_CHAR carries 4095 bytes and the NUL; a binary buffer is made one byte shorter, so
// that its pieces carry as much. The output may run script code, which can end the result meanwhile.
bool odbc_pass_column_through(OdbcResult& result, SQLUSMALLINT number, SQLSMALLINT buffer_type) {
    std::array<char, pass_through_piece + 1> buffer;
    const auto size = static_cast<SQLLEN>(pass_through_piece + terminator_of(buffer_type));
    for (bool first = true;; first = false) {
        vorn_poll_interrupt();
        if (result.ended()) return false;
        SQLLEN slot = 0;
        const SQLRETURN code =
            SQLGetData(result.statement(), number, buffer_type, buffer.data(), size, &slot);
        if (code == SQL_ERROR) {
            odbc_sql_error(&result.connection(), result.statement(), "SQLGetData");
            return false;
        }
        if (!cli_succeeded(code) || slot == SQL_NULL_DATA) return !first;
        const size_t delivered = slot < 0 ? pass_through_piece : std::min<size_t>(slot, pass_through_piece);
        kiv_output_write(std::string_view(buffer.data(), delivered));
        if (code != SQL_SUCCESS_WITH_INFO) return true;
    }
}

}  // namespace kiv
