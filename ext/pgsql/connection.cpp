// Connecting, waiting on the server, draining and rolling back a connection through libpq.
#include "ext/pgsql/connection.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "engine/core/bailout.h"
#include "engine/core/scope_guard.h"
#include "engine/value/number_text.h"
#include "ext/pgsql/notices.h"
#include "platform/interrupt.h"
#include "platform/sockets.h"

namespace kiv {
namespace {

// How long one wait lasts before the Timeout is looked at again; a signal cuts it short in any case.
constexpr int wait_slice_milliseconds = 200;
constexpr Long shortest_connect_timeout = 2;
constexpr std::string_view timed_out = "timeout expired\n";

constexpr const char* rollback_statement = "BEGIN;ROLLBACK;";
constexpr const char* plain_rollback_statement = "ROLLBACK";
constexpr const char* abandoned_copy = "COPY abandoned by the script";

// Waits until the socket is ready for `events`, or for a slice of time; false when there is no socket.
bool wait_on(PGconn* connection, short events) {
    const int socket = PQsocket(connection);
    if (socket < 0) return false;
    wait_for_descriptor(socket, events, std::chrono::milliseconds(wait_slice_milliseconds));
    return true;
}

using Clock = std::chrono::steady_clock;

// libpq's blocking connect gives up after connect_timeout seconds (2 at least), which its polling connect
// leaves to the caller.
std::optional<Clock::time_point> connect_deadline(PGconn* connection) {
    const LibraryHandle<PQconninfoOption, PQconninfoFree> options(PQconninfo(connection));
    for (const PQconninfoOption* option = options.get(); option != nullptr && option->keyword != nullptr;
         ++option) {
        if (std::string_view(option->keyword) != "connect_timeout" || option->val == nullptr) continue;
        const Long seconds = read_long(option->val).value;
        if (seconds <= 0) break;
        return Clock::now() + std::chrono::seconds(std::max<Long>(seconds, shortest_connect_timeout));
    }
    return std::nullopt;
}

// Drives a connect or a reset that libpq has started to its end. False when connect_timeout ran out first.
template <auto poll_step>
bool finish_connecting(PGconn* connection) {
    const std::optional<Clock::time_point> deadline = connect_deadline(connection);
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status == PGRES_POLLING_READING || status == PGRES_POLLING_WRITING) {
        if (deadline && Clock::now() >= *deadline) return false;
        if (!wait_on(connection, status == PGRES_POLLING_READING ? POLLIN : POLLOUT)) break;
        vorn_poll_interrupt();
        status = poll_step(connection);
    }
    return true;
}

bool is_copy(ExecStatusType status) {
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

// A COPY OUT is read to its end and a COPY IN ended with an error, after which libpq gives the COPY's result.
// False when libpq could not end it, since it would then hand out the COPY's result for ever.
bool end_copy(PGconn* connection, ExecStatusType status) {
    if (status != PGRES_COPY_OUT) return PQputCopyEnd(connection, abandoned_copy) == 1;
    for (;;) {
        char* bytes = nullptr;
        const int count = PQgetCopyData(connection, &bytes, 0);
        const PgsqlBytes row(bytes);
        if (count <= 0) return count == -1;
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
    const bool in_time =
        PQstatus(handle.get()) == CONNECTION_BAD || finish_connecting<PQconnectPoll>(handle.get());
    if (PQstatus(handle.get()) != CONNECTION_OK) {
        error = PQerrorMessage(handle.get());
        if (!in_time) error += timed_out;
        return nullptr;
    }
    return std::make_shared<PgsqlConnection>(std::move(handle));
}

PgsqlConnection::PgsqlConnection(LibraryHandle<PGconn, PQfinish> handle) : handle_(std::move(handle)) {}

PgsqlConnection::~PgsqlConnection() {
    untrace();
    set_blocking(true);
    discard_pending_results(Waiting::uninterrupted);
}

bool PgsqlConnection::set_blocking(bool blocking) {
    if ((PQisnonblocking(handle()) == 0) == blocking) return true;
    return PQsetnonblocking(handle(), blocking ? 0 : 1) == 0;
}

size_t PgsqlConnection::discard_pending_results(Waiting waiting) {
    size_t found = 0;
    while (!bad()) {
        if (waiting == Waiting::interruptible) await_result();
        const PgsqlResultHandle result(PQgetResult(handle()));
        if (!result) break;
        ++found;
        const ExecStatusType status = PQresultStatus(result.get());
        if (is_copy(status) && !end_copy(handle(), status)) break;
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

bool PgsqlConnection::await_socket(short events) {
    if (vorn_interrupt_requested != 0) {
        cancel();
        vorn_bailout();
    }
    return wait_on(handle(), events) && PQconsumeInput(handle()) != 0;
}

bool PgsqlConnection::flush() {
    for (;;) {
        const int flushed = PQflush(handle());
        if (flushed <= 0) return flushed == 0;
        if (!await_socket(POLLOUT | POLLIN)) return false;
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
    return PQstatus(handle()) == CONNECTION_OK;
}

bool PgsqlConnection::cancel() {
    const LibraryHandle<PGcancel, PQfreeCancel> request(PQgetCancel(handle()));
    std::array<char, 256> error{};
    return request && PQcancel(request.get(), error.data(), static_cast<int>(error.size())) != 0;
}

// The rollback's notices (a warning that a transaction was under way already, say) are the module's own
// business. In a transaction that a failed statement has aborted, the server refuses the BEGIN and so skips
// the ROLLBACK after it: then a ROLLBACK of its own ends it, or every later request's statements would fail.
bool PgsqlConnection::roll_back() {
    if (!set_blocking(true)) return false;
    discard_pending_results(Waiting::uninterrupted);
    const ScopedChange quiet(pgsql_notices->ignoring, true);
    execute(rollback_statement);
    if (PQtransactionStatus(handle()) == PQTRANS_INERROR) execute(plain_rollback_statement);
    return true;
}

}  // namespace kiv
