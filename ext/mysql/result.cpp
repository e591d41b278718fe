// What a result does on its own, apart from any script function.
#include "ext/mysql/result.h"

namespace kiv {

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
