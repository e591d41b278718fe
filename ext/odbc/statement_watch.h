// The calls that wait for a database server, which the server's Timeout must end.
//
// A driver waits for its server inside its own frames and retries the reads that a signal cuts short, so the
// Timeout's interrupt is seen only after the statement is done. While such a call runs, a watcher thread of
// the process looks at the interrupt, and once it is requested cancels the statement; the call then fails at
// once and returns, and the script ends at its next poll of the interrupt, outside the driver's frames.
#pragma once

#include "engine/core/bailout.h"
#include "ext/odbc/interface.h"

namespace kiv {

class StatementWatch {
public:
    explicit StatementWatch(SQLHSTMT statement);
    ~StatementWatch();
    StatementWatch(const StatementWatch&) = delete;
    StatementWatch& operator=(const StatementWatch&) = delete;
};

// A call that the Timeout cut short ends the script at once, before its failure is reported. The watcher
// looks at the interrupt only every so often, so one that came before the call ends the script before it.
template <class Run>
SQLRETURN watched(SQLHSTMT statement, Run run) {
    vorn_poll_interrupt();
    SQLRETURN code = SQL_ERROR;
    {
        const StatementWatch watch(statement);
        code = run();
    }
    vorn_poll_interrupt();
    return code;
}

}  // namespace kiv
