// Reading the driver manager's diagnostics into texts of our own.
#include "ext/odbc/interface.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kiv {

namespace {

constexpr size_t state_size = 6;  // five characters and a NUL

// The length that a call reports is what the text would have had; only what the buffer holds counts.
std::string text_in(const SQLCHAR* buffer, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(buffer);
    return std::string(bytes, std::find(bytes, bytes + size, '\0'));
}

}  // namespace

CliDiagnostic cli_diagnostic(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement,
                             size_t message_size) {
    std::array<SQLCHAR, state_size> state{};
    std::vector<SQLCHAR> message(message_size, 0);
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLError(environment, connection, statement, state.data(), &native, message.data(),
                                    static_cast<SQLSMALLINT>(message_size - 1), &length);
    if (!cli_succeeded(code)) return {};
    return {text_in(state.data(), state.size() - 1), text_in(message.data(), message.size() - 1)};
}

void cli_drop_statement(SQLHSTMT statement) {
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_DROP);
}

bool cli_state_is_no_cursor_name(std::string_view state) {
    return state == "S1015" || state == "HY015";
}

}  // namespace kiv
