// What links and results do on their own, apart from any script function.
#include "ext/odbc/resources.h"

#include <algorithm>

#include "engine/core/sizes.h"
#include "ext/odbc/errors.h"
#include "ext/odbc/settings.h"

namespace kiv {
namespace {

// Enough for most names; a longer one is read again into a buffer of the length the driver reported.
constexpr SQLSMALLINT first_name_size = 64;

// Asks once with a small buffer and again only if the reported length shows that the name was cut.
// The buffer starts as zeros, so a call that writes nothing gives an empty name.
std::string column_name(SQLHSTMT statement, SQLUSMALLINT column) {
    std::string name(first_name_size, '\0');
    SQLSMALLINT length = 0;
    SQLColAttributes(statement, column, SQL_COLUMN_NAME, name.data(), first_name_size, &length, nullptr);
    // The length leaves out the NUL: 63 characters fit in the 64 bytes, while 64 were cut and need
    // a buffer of 65.
    if (length >= first_name_size) {
        // Widened before the addition and capped, because a length of 32767 plus its NUL would no
        // longer fit the SQLSMALLINT size passed below.
        name.assign(std::min(static_cast<size_t>(length) + 1, cli_largest_text), '\0');
        SQLColAttributes(statement, column, SQL_COLUMN_NAME, name.data(),
                         static_cast<SQLSMALLINT>(name.size()), &length, nullptr);
    }
    name.resize(std::min(name.find('\0'), name.size()));
    return name;
}

// Stays 0 when the driver writes nothing; a column whose type and size both stay 0 is then bound
// with room for its NUL only.
SQLLEN numeric_attribute(SQLHSTMT statement, SQLUSMALLINT column, SQLUSMALLINT attribute) {
    SQLLEN value = 0;
    SQLColAttributes(statement, column, attribute, nullptr, 0, nullptr, &value);
    return value;
}

// The display size, cut to the long-read length; a driver that gives none (SQL_NO_TOTAL) gets the long-read
// length. Never below 0, so that the buffer has at least its NUL's byte.
size_t bound_size(SQLLEN display, Long longreadlen) {
    // With a long-read length of 4096, a display size of 10 gives 10, one of 8000 gives 4096, and
    // -4 gives 4096.
    const SQLLEN size = display < 0 ? longreadlen : std::min<SQLLEN>(display, longreadlen);
    return static_cast<size_t>(std::max<SQLLEN>(size, 0));
}

}  // namespace

// Results share the connection object and can outlive the link, so an ordinary connection is
// closed explicitly instead of waiting for its last owner. A persistent one stays open for the
// pool.
OdbcLink::~OdbcLink() {
    if (!persistent()) connection_->close();
}

// NULL is tested first because its marker is negative too; other negative lengths mean an unknown
// total and give the full capacity. With an 11-byte buffer, a reported 25 gives 10 bytes. The view
// points into the buffer, so it holds only until the next fetch or until the columns are freed.
std::optional<std::string_view> OdbcColumn::bound_value() const {
    if (length == SQL_NULL_DATA) return std::nullopt;
    const size_t capacity = buffer.empty() ? 0 : buffer.size() - 1;
    const size_t size = length < 0 ? capacity : std::min(static_cast<size_t>(length), capacity);
    return std::string_view(buffer.data(), size);
}

OdbcResult::OdbcResult(std::shared_ptr<OdbcConnection> connection, CliStatement statement)
    : longreadlen(odbc_settings->default_lrl),
      binmode(odbc_settings->default_binmode),
      connection_(std::move(connection)),
      statement_(std::move(statement)) {}

// May be called repeatedly: odbc_close, odbc_close_all and the destructor all come here. The
// columns go first, since unbinding them needs the statement that the reset drops.
void OdbcResult::end() {
    if (ended()) return;
    free_columns();
    statement_.reset();
}

// The driver writes into the buffers at every fetch, so they are unbound before they go.
void OdbcResult::free_columns() {
    if (!columns.empty() && !ended()) SQLFreeStmt(statement(), SQL_UNBIND);
    columns.clear();
}

void OdbcResult::bind_columns() {
    free_columns();
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement(), &count);
    // A statement without columns, such as an update, ends here and keeps its previous read
    // settings.
    if (count <= 0) return;
    longreadlen = odbc_settings->default_lrl;
    binmode = odbc_settings->default_binmode;
    columns.resize(static_cast<size_t>(count));
    // The driver counts columns from 1, the vector from 0.
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        OdbcColumn& column = columns[number - 1];
        column.name = column_name(statement(), number);
        column.type = static_cast<SQLSMALLINT>(numeric_attribute(statement(), number, SQL_COLUMN_TYPE));
        if (odbc_is_long_or_binary(column.type)) continue;
        const size_t size =
            bound_size(numeric_attribute(statement(), number, SQL_COLUMN_DISPLAY_SIZE), longreadlen);
        // One byte more than the text for the NUL: a size of 10 makes 11 bytes, and the driver is
        // told 11. The buffer starts uninitialized, so its last byte is set by hand.
        column.buffer = String::uninitialized(checked_sum(size, 1));
        const std::span<char> bytes = column.buffer.writable();
        bytes.back() = '\0';
        SQLBindCol(statement(), number, SQL_C_CHAR, bytes.data(), static_cast<SQLLEN>(bytes.size()),
                   &column.length);
    }
}

std::shared_ptr<OdbcResult> odbc_new_statement(Call& call, const Resource<OdbcLink>& link,
                                               bool names_function) {
    OdbcConnection& connection = link->connection();
    SQLHSTMT allocated = SQL_NULL_HSTMT;
    const SQLRETURN code = SQLAllocStmt(connection.handle(), &allocated);
    // Takes ownership before the code is examined, so the early returns need no cleanup of their
    // own.
    CliStatement statement(allocated);
    if (code == SQL_INVALID_HANDLE) {
        if (names_function) {
            call.fail("SQLAllocStmt error 'Invalid Handle' in %s", call.name());
        } else {
            call.fail("SQLAllocStmt error 'Invalid Handle'");
        }
        return nullptr;
    }
    // The connection handle is valid here, so the diagnostic can be read from it; there is no
    // statement to ask.
    if (code == SQL_ERROR) {
        odbc_sql_error(&connection, SQL_NULL_HSTMT, "SQLAllocStmt");
        call.returns(false);
        return nullptr;
    }
    auto result = std::make_shared<OdbcResult>(link->shared_connection(), std::move(statement));
    connection.add_result(result);
    return result;
}

// Results and links share one list of ids, which odbc_close and odbc_close_all walk, looking each
// id up by type; an id left off it would be missed by both.
Value odbc_add_result(const std::shared_ptr<OdbcResult>& result) {
    Value id = vorn_resource_add(result);
    odbc_request->ids.push_back(id.as_long());
    return id;
}

Value odbc_add_link(const std::shared_ptr<OdbcLink>& link) {
    Value id = vorn_resource_add(link);
    odbc_request->ids.push_back(id.as_long());
    return id;
}

// An empty lookup is passed on without a second warning; only a link that was found but whose
// connection has closed is reported here.
Resource<OdbcLink> odbc_link_argument(const Call& call, size_t position) {
    Resource<OdbcLink> link = call.resource<OdbcLink>(position);
    if (!link || !link->connection().closed()) return link;
    report_unusable_resource(link.id(), OdbcLink::resource_label);
    return {};
}

// The same pattern for results, with a dropped statement as the sign that the id is no longer
// usable.
Resource<OdbcResult> odbc_result_argument(const Call& call, size_t position) {
    Resource<OdbcResult> result = call.resource<OdbcResult>(position);
    if (!result || !result->ended()) return result;
    report_unusable_resource(result.id(), OdbcResult::resource_label);
    return {};
}

}  // namespace kiv
