// One connection to a PostgreSQL server, which every link id, result and large object on it shares, and the
// persistent pool's entry when the link is persistent.
//
// Closing a link from a script, dropping a lost persistent link or ending a request must never free a
// connection that a result or a large object still uses: so the libpq handle belongs to this object alone,
// whoever uses the handle holds the object, and the connection closes when the last of them goes.
//
// libpq's own waits retry after signals, so a statement or a connect made through its blocking calls could
// outlast the server's Timeout by any amount. Every call here that waits on the server waits through poll()
// instead, in slices, and gives up the script once the Timeout has asked for it.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/module/library_handle.h"
#include "main/files/stream.h"

namespace kiv {

using PgsqlResultHandle = LibraryHandle<PGresult, PQclear>;

// What libpq allocates for the caller, such as a COPY row or an escaped identifier.
using PgsqlBytes = LibraryHandle<char, PQfreemem>;

// What a connect asks for: a connection string, or the parameters of the longer forms. The tty is part of the
// link's key only, as libpq no longer knows one.
struct PgsqlTarget {
    std::optional<std::string> connection_string;
    std::string host, port, options, tty, database;
};

// Never reports: the functions report once libpq has returned.
class PgsqlConnection {
public:
    // The fresh connection, or null with libpq's reason in `error`. Gives up the script at the Timeout.
    static std::shared_ptr<PgsqlConnection> open(const PgsqlTarget& target, std::string& error);

    explicit PgsqlConnection(LibraryHandle<PGconn, PQfinish> handle);
    ~PgsqlConnection();

    PgsqlConnection(const PgsqlConnection&) = delete;
    PgsqlConnection& operator=(const PgsqlConnection&) = delete;

    PGconn* handle() const { return handle_.get(); }
    bool bad() const { return PQstatus(handle()) == CONNECTION_BAD; }

    // libpq refuses a bad link even when no switch is needed, so the mode is set only when it differs: a dead
    // link then reaches the statement, which tells of it, and is reset at its next reuse.
    bool set_blocking(bool blocking);

    // How a drain waits for a statement that still runs: through poll(), so that the Timeout cancels the
    // statement and gives up the script, or inside libpq, where nothing gives up the script (a destructor,
    // the request's end).
    enum class Waiting { interruptible, uninterrupted };

    // Reads and discards every pending result, and the number of them. A COPY in progress is ended first (a
    // COPY IN with an error, a COPY OUT read to its end), since libpq hands out its result again and again
    // until then. Stops on a bad link.
    size_t discard_pending_results(Waiting waiting = Waiting::interruptible);

    // What PQexec does: pending results are dropped, the statement sent, and its last result kept (a COPY's
    // result ends the statement). Null when the statement could not be sent. At the Timeout the statement is
    // cancelled and the script given up.
    PgsqlResultHandle execute(const char* statement);

    // Waits until a result can be taken without blocking. At the Timeout the statement is cancelled and the
    // script given up.
    void await_result();

    // Waits, as await_result does, until the socket is ready for `events` (POLLIN or POLLOUT) or a slice of
    // time has passed, and takes in what has arrived. False when the link has failed.
    bool await_socket(short events);

    // Sends what libpq has queued on a link that does not block, waiting on the socket meanwhile. False when
    // the link has failed.
    bool flush();

    // PQreset, waiting as a connect does. True when the link is good again.
    bool reset();

    // Asks the server to stop the statement under way; true when the request was delivered.
    bool cancel();

    // What a persistent link gets at every request end. False when the link cannot be made usable again.
    bool roll_back();

    // The protocol trace goes to the stream, through a C stream of ours, until `untrace` or the request's
    // end.
    bool trace(std::shared_ptr<DescriptorStream> stream);
    void untrace();
    bool traced() const { return trace_file_ != nullptr; }

private:
    LibraryHandle<PGconn, PQfinish> handle_;
    std::shared_ptr<DescriptorStream> trace_stream_;  // what the C stream writes to; libpq never sees it
    LibraryHandle<FILE, fclose> trace_file_;
};

// Every connection gets it when it is made, reused or reset. Records only: see notices.h.
void pgsql_install_notice_processor(PGconn* connection);

}  // namespace kiv
