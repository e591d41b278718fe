// The resources of the pgsql module: links, results and large objects, each holding the connection it uses.
#pragma once

#include <memory>

#include "engine/module/open_links.h"
#include "engine/module/resources.h"
#include "ext/pgsql/connection.h"

namespace kiv {

// Both kinds of link: scripts tell them apart only by their type names. A persistent link's id never closes
// its connection, which the persistent pool holds.
class PgsqlLink final : public ResourceObject {
public:
    static constexpr const char* resource_label = "PostgreSQL link";

    PgsqlLink(std::shared_ptr<PgsqlConnection> connection, bool persistent)
        : connection_(std::move(connection)), persistent_(persistent), counted_(!persistent) {}

    const char* type_name() const override { return persistent_ ? "pgsql link persistent" : "pgsql link"; }

    PgsqlConnection& connection() const { return *connection_; }
    PGconn* handle() const { return connection_->handle(); }
    const std::shared_ptr<PgsqlConnection>& shared_connection() const { return connection_; }
    bool persistent() const { return persistent_; }

private:
    std::shared_ptr<PgsqlConnection> connection_;
    bool persistent_;
    OpenLink<PgsqlLink> counted_;
};

class PgsqlResult final : public ResourceObject {
public:
    static constexpr const char* resource_label = "PostgreSQL result";

    PgsqlResult(PgsqlResultHandle result, std::shared_ptr<PgsqlConnection> connection)
        : result_(std::move(result)), connection_(std::move(connection)) {}

    const char* type_name() const override { return "pgsql result"; }

    PGresult* result() const { return result_.get(); }
    PgsqlConnection& connection() const { return *connection_; }
    const std::shared_ptr<PgsqlConnection>& shared_connection() const { return connection_; }

    // The row that the fetchers chose last: -1 before the first. In 64 bits, so that stepping past the
    // largest row cannot overflow.
    std::int64_t row = -1;

private:
    PgsqlResultHandle result_;
    std::shared_ptr<PgsqlConnection> connection_;
};

// Destroying one leaves its descriptor open on the server, which the transaction's end closes.
class PgsqlLargeObject final : public ResourceObject {
public:
    static constexpr const char* resource_label = "PostgreSQL large object";

    PgsqlLargeObject(std::shared_ptr<PgsqlConnection> connection, int descriptor)
        : connection_(std::move(connection)), descriptor_(descriptor) {}

    const char* type_name() const override { return "pgsql large object"; }

    PgsqlConnection& connection() const { return *connection_; }
    const std::shared_ptr<PgsqlConnection>& shared_connection() const { return connection_; }
    int descriptor() const { return descriptor_; }

private:
    std::shared_ptr<PgsqlConnection> connection_;
    int descriptor_;
};

}  // namespace kiv
