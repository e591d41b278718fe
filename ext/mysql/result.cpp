// What a link and a result do on their own, apart from any script function.
#include "ext/mysql/result.h"

#include "engine/core/unit_state.h"

namespace kiv {
namespace {

// Process state, so that the links that the request's end closes can still count themselves out.
ProcessLocal<Long> open_links;

}  // namespace

MysqlLink::MysqlLink(std::shared_ptr<MysqlConnection> connection, bool persistent)
    : connection_(std::move(connection)), persistent_(persistent) {
    if (!persistent_) ++*open_links;
}

MysqlLink::~MysqlLink() {
    if (!persistent_) --*open_links;
}

Long mysql_open_links() {
    return *open_links;
}

MYSQL_ROW MysqlResult::fetch() {
    MYSQL_ROW row = connection_ ? connection_->fetch_row(rows()) : mysql_fetch_row(rows());
    holds_row_ = row != nullptr;
    if (!holds_row_ && connection_) connection_->discard_further_results();
    return row;
}

void MysqlResult::read_to_end() {
    if (mysql_eof(rows())) return;
    while (fetch() != nullptr) {
    }
}

}  // namespace kiv
