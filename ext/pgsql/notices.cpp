// Recording notices inside libpq, and logging them outside it.
#include "ext/pgsql/notices.h"

#include <utility>

#include "ext/pgsql/connection.h"
#include "main/errors/error_log.h"

namespace kiv {

// Nothing may leave a C callback: a notice that cannot be recorded is lost.
void pgsql_record_notice(void* /*unused*/, const char* message) noexcept {
    try {
        PgsqlNotices& notices = *pgsql_notices;
        if (notices.ignoring || message == nullptr) return;
        notices.last = message;
        notices.unlogged.emplace_back(message);
    } catch (...) {  // NOLINT(bugprone-empty-catch): see above
    }
}

void pgsql_log_notices() {
    PgsqlNotices* notices = pgsql_notices.if_used();
    if (notices == nullptr || notices->unlogged.empty()) return;
    for (std::string_view message : std::exchange(notices->unlogged, {})) {
        while (message.ends_with('\n')) message.remove_suffix(1);
        kiv_log_error_line(message);
    }
}

void pgsql_install_notice_processor(PGconn* connection) {
    PQsetNoticeProcessor(connection, pgsql_record_notice, nullptr);
}

}  // namespace kiv
