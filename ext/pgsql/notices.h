// What the server says besides its results: the last notice of any connection, for pg_last_notice, and the
// notices that wait for the error log.
//
// libpq hands a notice to its processor inside its own calls, in a request or outside one (a persistent link
// that closes at process end), and after the module's request shutdown (a link that the request's end
// closes). So the processor only records, in process memory; the module writes what it recorded to the log
// once libpq has returned.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/unit_state.h"

namespace kiv {

struct PgsqlNotices {
    std::optional<std::string> last;  // as the server sent it: severity, text and newline
    std::vector<std::string> unlogged;
    bool ignoring = false;  // while the request end rolls back
};

inline ProcessLocal<PgsqlNotices> pgsql_notices;

// libpq's notice processor.
void pgsql_record_notice(void* unused, const char* message) noexcept;

// Writes the recorded notices to the error log.
void pgsql_log_notices();

}  // namespace kiv
