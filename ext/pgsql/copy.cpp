// COPY: the lines that a script sends and ends itself, and the two whole transfers pg_copy_to and
// pg_copy_from.
//
// A transfer that fails partway still ends the COPY before it returns, so that the link takes statements
// again: the drain reads a COPY OUT to its end and ends a COPY IN with an error.
#include <poll.h>

#include <algorithm>
#include <optional>

#include "engine/core/bailout.h"
#include "engine/core/errors.h"
#include "engine/module/parse_args.h"
#include "ext/pgsql/functions.h"
#include "ext/pgsql/links.h"
#include "ext/standard/strings/string_elements.h"
#include "platform/c_string.h"

namespace kiv {
namespace {

constexpr std::string_view default_delimiter = "\t";
constexpr std::string_view default_null_text = "\\\\N";  // the server's own \N, once the literal is read
constexpr const char* abandoned_copy = "COPY abandoned by the script";
constexpr const char* nul_refusal = "argument holds a NUL byte";

// pg_copy_from hands libpq its rows without blocking, and waits for the server to take them once this much
// is queued: so a server that stops reading holds the request no longer than the Timeout allows, and libpq's
// buffer no larger than this.
constexpr size_t queued_before_flush = 64 * 1024;

void warn_failed(const Call& call, const char* reason) {
    vorn_report_error(Level::warning, "%s() query failed: %s", call.name(), reason);
}

void warn_failed(const Call& call, PgsqlConnection& connection) {
    warn_failed(call, PQerrorMessage(connection.handle()));
}

// The length of the character at `position` in the link's client encoding, within the text.
size_t character_length(const String& text, size_t position, int encoding) {
    const int length = PQmblenBounded(text.c_str() + position, encoding);
    return std::clamp<size_t>(static_cast<size_t>(std::max(length, 1)), 1, text.size() - position);
}

// An E'' literal that keeps the script's backslash escapes, which the server reads as such, but cannot end
// early: a quote that no backslash escapes is doubled, and so is a backslash with nothing left to escape.
// Characters are stepped in the client encoding, so that a byte within one is never taken for a quote.
String escape_literal(PGconn* connection, const String& text) {
    const int encoding = PQclientEncoding(connection);
    String literal("E'");
    size_t position = 0;
    while (position < text.size()) {
        size_t length = character_length(text, position, encoding);
        const char first = text[position];
        if (length == 1 && first == '\\') {
            if (position + 1 == text.size()) {
                literal += "\\\\";
                break;
            }
            length += character_length(text, position + 1, encoding);
        } else if (length == 1 && first == '\'') {
            literal += '\'';
        }
        literal += text.view().substr(position, length);
        position += length;
    }
    literal += '\'';
    return literal;
}

// "COPY table TO STDOUT ..." or "... FROM STDIN ...", with the table as an identifier and the delimiter and
// the null text as literals, so that none of them can change the statement. None after the warning.
std::optional<String> copy_statement(const Call& call, PgsqlConnection& connection, const String& table,
                                     std::string_view direction, const String& delimiter,
                                     const String& null_text) {
    for (const String* text : {&table, &delimiter, &null_text}) {
        if (holds_nul(*text)) {
            warn_failed(call, nul_refusal);
            return std::nullopt;
        }
    }
    const PgsqlBytes identifier(PQescapeIdentifier(connection.handle(), table.data(), table.size()));
    if (!identifier) {
        warn_failed(call, connection);
        return std::nullopt;
    }
    return String::concat({"COPY ", identifier.get(), direction, " DELIMITERS ",
                           escape_literal(connection.handle(), delimiter), " WITH NULL AS ",
                           escape_literal(connection.handle(), null_text)});
}

// Runs the statement, which must begin a COPY of the direction wanted. False after the warning.
bool begin_copy(const Call& call, PgsqlConnection& connection, const String& statement,
                ExecStatusType wanted) {
    const PgsqlResultHandle result = connection.execute(statement.c_str());
    if (result && PQresultStatus(result.get()) == wanted) return true;
    warn_failed(call, connection);
    return false;
}

// The COPY's own result, which follows its data. False after the warning; what is left is drained anyway.
bool finish_copy(const Call& call, PgsqlConnection& connection) {
    connection.await_result();
    const PgsqlResultHandle result(PQgetResult(connection.handle()));
    const bool succeeded = result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    if (!succeeded) warn_failed(call, connection);
    connection.discard_pending_results();
    return succeeded;
}

// The server's rows, each without its newline. libpq hands each row whole, however long it is. None after the
// warning.
std::optional<Array> copied_rows(const Call& call, PgsqlConnection& connection) {
    Array lines;
    for (;;) {
        char* bytes = nullptr;
        const int count = PQgetCopyData(connection.handle(), &bytes, 1);
        const PgsqlBytes row(bytes);
        if (count > 0) {
            std::string_view line(row.get(), static_cast<size_t>(count));
            if (line.ends_with('\n')) line.remove_suffix(1);
            lines.append(String(line));
            vorn_poll_interrupt();
        } else if (count == -1) {
            if (finish_copy(call, connection)) return lines;
            return std::nullopt;
        } else if (count == -2 || !connection.await_socket(POLLIN)) {
            warn_failed(call, connection);
            connection.discard_pending_results();
            return std::nullopt;
        }
    }
}

// Sends the bytes to a link that does not block, waiting through poll() while libpq's buffer is full.
bool put_copy_data(PgsqlConnection& connection, std::string_view bytes) {
    for (;;) {
        const int queued = PQputCopyData(connection.handle(), bytes.data(), static_cast<int>(bytes.size()));
        if (queued != 0) return queued == 1;
        if (!connection.await_socket(POLLOUT | POLLIN)) return false;
    }
}

// Each row as it would be converted in place, sent up to its first NUL, with a newline unless what is sent
// already ends in one. A handler that a conversion runs may close the link or use it: the caller's link
// resource keeps the connection, and libpq then refuses the next row if the COPY has ended.
bool send_rows(Call& call, PgsqlConnection& connection, const ArrayRef& rows) {
    size_t queued = 0;
    for (Array::Entry& row : *rows) {
        const String text = element_string(row.value);
        vorn_poll_interrupt();
        const std::string_view sent = text.up_to_nul();
        if (!put_copy_data(connection, sent) || (!sent.ends_with('\n') && !put_copy_data(connection, "\n"))) {
            warn_failed(call, connection);
            return false;
        }
        queued += sent.size() + 1;
        if (queued >= queued_before_flush) {
            if (!connection.flush()) {
                warn_failed(call, connection);
                return false;
            }
            queued = 0;
        }
    }
    return true;
}

bool end_copy_in(const Call& call, PgsqlConnection& connection) {
    if (PQputCopyEnd(connection.handle(), nullptr) != 1 || !connection.flush()) {
        warn_failed(call, connection);
        return false;
    }
    return true;
}

// The link is back in blocking mode for the COPY's result and for every later function.
void end_nonblocking(const Call& call, PgsqlConnection& connection) {
    if (!connection.set_blocking(true)) {
        vorn_report_error(Level::notice, "%s() cannot set connection to blocking mode", call.name());
    }
}

bool copy_rows_in(Call& call, PgsqlConnection& connection, const ArrayRef& rows) {
    const bool nonblocking = connection.set_blocking(false);
    const bool sent = send_rows(call, connection, rows) && end_copy_in(call, connection);
    if (!sent) {
        PQputCopyEnd(connection.handle(), abandoned_copy);
        connection.flush();
    }
    if (nonblocking) end_nonblocking(call, connection);
    if (!sent) {
        connection.discard_pending_results();
        return false;
    }
    return finish_copy(call, connection);
}

}  // namespace

// Up to the first NUL; the script sends the newlines and the final "\.\n" itself.
void fn_pg_put_line(Call& call) {
    if (!call.expect_args(1, 2)) return;
    const String data = call.string(call.count() - 1);
    const Resource<PgsqlLink> link = pgsql_link_argument(call, call.count() == 2 ? 0 : max_size);
    if (!link) return;
    if (PQputline(link->handle(), data.c_str()) != 0) {
        return call.fail("%s() PostgreSQL query failed: %s", call.name(), PQerrorMessage(link->handle()));
    }
    call.returns(true);
}

// Ends a COPY IN, or drops the rest of a COPY OUT.
void fn_pg_end_copy(Call& call) {
    if (!call.expect_args(0, 1)) return;
    const Resource<PgsqlLink> link = pgsql_link_argument(call, 0);
    if (!link) return;
    if (PQendcopy(link->handle()) != 0) {
        return call.fail("%s() PostgreSQL query failed: %s", call.name(), PQerrorMessage(link->handle()));
    }
    call.returns(true);
}

void fn_pg_copy_to(Call& call) {
    ValueRef argument;
    String table;
    String delimiter(default_delimiter);
    String null_text(default_null_text);
    if (vorn_parse_args(call, "rs|ss", argument, table, delimiter, null_text) != Status::ok) return;
    const Resource<PgsqlLink> link = call.resource<PgsqlLink>(0);
    if (!link) return;
    PgsqlConnection& connection = link->connection();
    const std::optional<String> statement =
        copy_statement(call, connection, table, " TO STDOUT", delimiter, null_text);
    if (!statement || !begin_copy(call, connection, *statement, PGRES_COPY_OUT)) return call.returns(false);
    std::optional<Array> lines = copied_rows(call, connection);
    if (!lines) return call.returns(false);
    call.returns(std::move(*lines));
}

// The rows are walked as if converted in place in a copy of the array, which no handler can change.
void fn_pg_copy_from(Call& call) {
    ValueRef argument;
    String table;
    ValueRef rows;
    String delimiter(default_delimiter);
    String null_text(default_null_text);
    if (vorn_parse_args(call, "rsa|ss", argument, table, rows, delimiter, null_text) != Status::ok) return;
    const Resource<PgsqlLink> link = call.resource<PgsqlLink>(0);
    if (!link) return;
    PgsqlConnection& connection = link->connection();
    const std::optional<String> statement =
        copy_statement(call, connection, table, " FROM STDIN", delimiter, null_text);
    if (!statement || !begin_copy(call, connection, *statement, PGRES_COPY_IN)) return call.returns(false);
    call.returns(copy_rows_in(call, connection, table_to_convert(*rows)));
}

}  // namespace kiv
