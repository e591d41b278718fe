// The resources of the odbc module: link ids, and the results of statements on them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/module/call.h"
#include "engine/value/string.h"
#include "ext/odbc/connection.h"

namespace kiv {

// One id of a connection. An ordinary link owns its connection; a persistent one shares it with the pool.
class OdbcLink final : public ResourceObject {
public:
    static constexpr const char* resource_label = "ODBC-Link";

    explicit OdbcLink(std::shared_ptr<OdbcConnection> connection) : connection_(std::move(connection)) {}
    ~OdbcLink() override;

    const char* type_name() const override { return persistent() ? "odbc link persistent" : "odbc link"; }

    OdbcConnection& connection() const { return *connection_; }
    const std::shared_ptr<OdbcConnection>& shared_connection() const { return connection_; }
    bool persistent() const { return connection_->persistent(); }

private:
    std::shared_ptr<OdbcConnection> connection_;
};

// SQL types -1 to -4: read on demand, never bound.
constexpr bool odbc_is_long_or_binary(SQLSMALLINT type) {
    return type >= SQL_LONGVARBINARY && type <= SQL_LONGVARCHAR;
}

constexpr bool odbc_is_binary(SQLSMALLINT type) {
    return type >= SQL_LONGVARBINARY && type <= SQL_BINARY;
}

constexpr bool odbc_is_long(SQLSMALLINT type) {
    return type == SQL_LONGVARCHAR || type == SQL_LONGVARBINARY;
}

// A bound column's buffer and length slot are where the driver writes at every fetch, so neither may move
// while the column is bound: the columns are made once, at their full number, and never resized.
struct OdbcColumn {
    std::string name;
    SQLSMALLINT type = 0;
    String buffer;  // its last byte is the terminating NUL's; empty for a column read on demand
    SQLLEN length = 0;

    // The bound value as the last fetch left it; nothing for NULL.
    std::optional<std::string_view> bound_value() const;
};

// What the driver said of a parameter of a prepared statement.
struct OdbcParameterType {
    SQLSMALLINT sql_type = SQL_VARCHAR;
    SQLULEN precision = 0;
    SQLSMALLINT scale = 0;
};

// The binary modes.
enum : Long { odbc_binmode_passthru = 0, odbc_binmode_return = 1, odbc_binmode_convert = 2 };

class OdbcResult final : public ResourceObject {
public:
    static constexpr const char* resource_label = "ODBC result";

    OdbcResult(std::shared_ptr<OdbcConnection> connection, CliStatement statement);
    ~OdbcResult() override { end(); }

    const char* type_name() const override { return "odbc result"; }

    OdbcConnection& connection() const { return *connection_; }
    SQLHSTMT statement() const { return statement_.get(); }

    // Dropped with its statement: when its link closed, or at the end of the resource.
    bool ended() const { return statement_ == nullptr; }
    void end();

    // Binds what the statement's columns are now. When there are some, the result takes the settings'
    // long-read length and binary mode again.
    void bind_columns();
    void free_columns();

    std::vector<OdbcColumn> columns;
    SQLSMALLINT parameter_count = 0;
    std::map<SQLUSMALLINT, OdbcParameterType> parameter_types;  // as the driver last described them
    bool fetch_absolute = false;  // rows come by SQLExtendedFetch, else by SQLFetch
    Long longreadlen = 0;         // 0 or less passes long values through
    Long binmode = odbc_binmode_return;
    Long fetched = 0;  // the number of the row last fetched

private:
    std::shared_ptr<OdbcConnection> connection_;
    CliStatement statement_;
};

// A new statement on the link's connection, and its result, with the settings' long-read length and binary
// mode. The connection knows the result from the start, so that a warning's handler that closes the link
// meanwhile ends it too. Null after the warning, with the call's result false; the warning of a refused
// connection handle names the function when `names_function` is set.
std::shared_ptr<OdbcResult> odbc_new_statement(Call& call, const Resource<OdbcLink>& link,
                                               bool names_function);

// A new result on the connection, as a resource of the request.
Value odbc_add_result(const std::shared_ptr<OdbcResult>& result);

// A new link id of the request.
Value odbc_add_link(const std::shared_ptr<OdbcLink>& link);

// The lookups of every function: the standard warnings, and the same for a link that has closed, or a result
// whose link has, as if its id were gone. Empty after a warning.
Resource<OdbcLink> odbc_link_argument(const Call& call, size_t position);
Resource<OdbcResult> odbc_result_argument(const Call& call, size_t position);

}  // namespace kiv
