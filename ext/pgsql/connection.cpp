// Connecting, waiting on the server, draining and rolling back a connection through libpq.
#include "ext/pgsql/connection.h"

#include <poll.h>

#include <array>
#include <utility>

#include "engine/core/bailout.h"
#include "engine/core/scope_guard.h"
#include "ext/pgsql/notices.h"
#include "platform/interrupt.h"

namespace kiv {
namespace {

// How long one wait lasts before the Timeout is looked at again; a signal cuts it short in any case.
constexpr int wait_slice_milliseconds = 200;

constexpr const char* rollback_statement = "BEGIN;ROLLBACK;";
constexpr const char* abandoned_copy = "COPY abandoned by the script";

// Waits until the socket is ready for `events`, or for a slice of time; false when there is no socket.
bool wait_on(PGconn* connection, short events) {
    pollfd watched{.fd = PQsocket(connection), .events = events, .revents = 0};
    if (watched.fd < 0) return false;
    poll(&watched, 1, wait_slice_milliseconds);
    return true;
}

// Drives a connect or a reset that libpq has started to its end.
template <auto poll_step>
void finish_connecting(PGconn* connection) {
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status == PGRES_POLLING_READING || status == PGRES_POLLING_WRITING) {
        if (!wait_on(connection, status == PGRES_POLLING_READING ? POLLIN : POLLOUT)) return;
        vorn_poll_interrupt();
        status = poll_step(connection);
    }
}

bool is_copy(ExecStatusType status) {
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

// A COPY OUT is read to its end and a COPY IN ended with an error, after which libpq gives the COPY's result.
void end_copy(PGconn* connection, ExecStatusType status) {
    if (status == PGRES_COPY_IN) {
        PQputCopyEnd(connection, abandoned_copy);
        return;
    }
    char* row = nullptr;
    while (PQgetCopyData(connection, &row, 0) > 0) {
        PQfreemem(std::exchange(row, nullptr));
    }
}

// libpq's parameter keys of the longer connect forms, in the order of `parameter_values`. An empty text is
// absent for libpq, as the script's absent parameters are.
constexpr std::array<const char*, 5> parameter_keys{"host", "port", "options", "dbname", nullptr};

std::array<const char*, 5> parameter_values(const PgsqlTarget& target) {
    return {target.host.c_str(), target.port.c_str(), target.options.c_str(), target.database.c_str(),
            nullptr};
}

}  // namespace

// The database name is never read as a connection string (expand_dbname 0), so that outside input in it can
// choose nothing but a database.
std::shared_ptr<PgsqlConnection> PgsqlConnection::open(const PgsqlTarget& target, std::string& error) {
    LibraryHandle<PGconn, PQfinish> handle(
        target.connection_string
            ? PQconnectStart(target.connection_string->c_str())
            : PQconnectStartParams(parameter_keys.data(), parameter_values(target).data(), 0));
    if (!handle) {
        error = "out of memory";
        return nullptr;
    }
    pgsql_install_notice_processor(handle.get());
    if (PQstatus(handle.get()) != CONNECTION_BAD) finish_connecting<PQconnectPoll>(handle.get());
    if (PQstatus(handle.get()) != CONNECTION_OK) {
        error = PQerrorMessage(handle.get());
        return nullptr;
    }
    return std::make_shared<PgsqlConnection>(std::move(handle));
}

PgsqlConnection::PgsqlConnection(LibraryHandle<PGconn, PQfinish> handle) : handle_(std::move(handle)) {}

PgsqlConnection::~PgsqlConnection() {
    untrace();
    set_blocking(true);
    discard_pending_results();
}

bool PgsqlConnection::set_blocking(bool blocking) {
    if ((PQisnonblocking(handle()) == 0) == blocking) return true;
    return PQsetnonblocking(handle(), blocking ? 0 : 1) == 0;
}

size_t PgsqlConnection::discard_pending_results() {
    size_t found = 0;
    while (!bad()) {
        const PgsqlResultHandle result(PQgetResult(handle()));
        if (!result) break;
        ++found;
        const ExecStatusType status = PQresultStatus(result.get());
        if (is_copy(status)) end_copy(handle(), status);
    }
    return found;
}

void PgsqlConnection::await_result() {
    while (PQisBusy(handle()) != 0) {
        if (vorn_interrupt_requested != 0) {
            cancel();
            vorn_bailout();
        }
        if (!wait_on(handle(), POLLIN) || PQconsumeInput(handle()) == 0) return;
    }
}

PgsqlResultHandle PgsqlConnection::execute(const char* statement) {
    discard_pending_results();
    if (PQsendQuery(handle(), statement) == 0) return nullptr;
    PgsqlResultHandle last;
    for (;;) {
        await_result();
        PgsqlResultHandle next(PQgetResult(handle()));
        if (!next) break;
        const bool ends = is_copy(PQresultStatus(next.get())) || bad();
        last = std::move(next);
        if (ends) break;
    }
    return last;
}

bool PgsqlConnection::reset() {
    if (PQresetStart(handle()) != 0) finish_connecting<PQresetPoll>(handle());
    pgsql_install_notice_processor(handle());
    return !bad();
}

bool PgsqlConnection::cancel() {
    const LibraryHandle<PGcancel, PQfreeCancel> request(PQgetCancel(handle()));
    std::array<char, 256> error{};
    return request && PQcancel(request.get(), error.data(), static_cast<int>(error.size())) != 0;
}

// The rollback's notices (a warning that no transaction was under way, say) are the module's own business.
bool PgsqlConnection::roll_back() {
    if (!set_blocking(true)) return false;
    discard_pending_results();
    const ScopedChange quiet(pgsql_notices->ignoring, true);
    execute(rollback_statement);
    return true;
}

}  // namespace kiv
