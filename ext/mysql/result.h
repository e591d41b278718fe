// The resources of the mysql module: links, and the result sets of their statements.
#pragma once

#include <memory>

#include "engine/module/open_links.h"
#include "ext/mysql/connection.h"

namespace kiv {

// Both kinds of link: scripts tell them apart only by their type names.
class MysqlLink final : public ResourceObject {
public:
    static constexpr const char* resource_label = "MySQL-Link";

    MysqlLink(std::shared_ptr<MysqlConnection> connection, bool persistent)
        : connection_(std::move(connection)), persistent_(persistent), counted_(!persistent) {}

    const char* type_name() const override { return persistent_ ? "mysql link persistent" : "mysql link"; }

    MysqlConnection& connection() const { return *connection_; }
    const std::shared_ptr<MysqlConnection>& shared_connection() const { return connection_; }
    bool persistent() const { return persistent_; }

private:
    std::shared_ptr<MysqlConnection> connection_;
    bool persistent_;
    OpenLink<MysqlLink> counted_;
};

// A buffered result holds all of its rows; an unbuffered one reads them through its connection, which it
// therefore keeps open.
class MysqlResult final : public ResourceObject {
public:
    static constexpr const char* resource_label = "MySQL result";

    MysqlResult(LibraryHandle<MYSQL_RES, mysql_free_result> rows, std::shared_ptr<MysqlConnection> connection)
        : rows_(std::move(rows)), connection_(std::move(connection)) {}

    // The library would read the rows that are left in a way that the server's Timeout cannot end.
    ~MysqlResult() override {
        if (connection_) read_to_end();
    }

    const char* type_name() const override { return "mysql result"; }

    MYSQL_RES* rows() const { return rows_.get(); }
    bool buffered() const { return connection_ == nullptr; }

    // The next row, which the lengths then describe. Null at the end.
    MYSQL_ROW fetch();
    bool holds_row() const { return holds_row_; }

    // Reads and drops what the server has still to send, so that the connection can take a statement again.
    void read_to_end();

private:
    LibraryHandle<MYSQL_RES, mysql_free_result> rows_;
    std::shared_ptr<MysqlConnection> connection_;  // only while unbuffered
    bool holds_row_ = false;                       // the library keeps the last row's lengths at the end
};

}  // namespace kiv
