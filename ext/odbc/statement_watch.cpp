// The watcher thread, which a process starts at its first watched call.
#include "ext/odbc/statement_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/interrupt.h"

namespace kiv {
namespace {

constexpr std::chrono::milliseconds look_interval{50};
// Statements come in runs. After one the watcher keeps looking for a while before it sleeps, so that the
// calls of a run find it awake and need not wake it, which would cost a switch to its thread for each call.
constexpr int looks_before_sleeping = 20;

// Made once for each process and never destroyed, so that the thread, which is never joined, cannot outlive
// it. A child made by fork has no thread, and makes a watcher of its own.
struct Watcher {
    std::mutex lock;
    std::condition_variable changed;
    SQLHSTMT statement = SQL_NULL_HSTMT;  // while a watched call runs
    bool cancelled = false;
    bool sleeping = true;  // until a call wakes it

    // The cancel happens under the lock, so that the watched call cannot return and the statement go
    // meanwhile.
    [[noreturn]] void watch() {
        std::unique_lock held(lock);
        for (;;) {
            sleeping = true;
            changed.wait(held, [&] { return statement != SQL_NULL_HSTMT; });
            sleeping = false;
            for (int idle_looks = 0; idle_looks < looks_before_sleeping;) {
                if (statement == SQL_NULL_HSTMT) {
                    ++idle_looks;
                } else {
                    idle_looks = 0;
                    if (vorn_interrupt_requested != 0 && !cancelled) {
                        SQLCancel(statement);
                        cancelled = true;
                    }
                }
                changed.wait_for(held, look_interval);
            }
        }
    }
};

Watcher* watcher = nullptr;
pid_t watcher_process = 0;

// The thread takes no signal: the server's timer must interrupt the request's own waits.
Watcher& process_watcher() {
    if (watcher == nullptr || watcher_process != getpid()) {
        watcher = new Watcher;
        watcher_process = getpid();
        sigset_t all, kept;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &kept);
        std::thread([target = watcher] { target->watch(); }).detach();
        pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    }
    return *watcher;
}

}  // namespace

StatementWatch::StatementWatch(SQLHSTMT statement) {
    Watcher& current = process_watcher();
    const std::lock_guard held(current.lock);
    current.statement = statement;
    current.cancelled = false;
    if (current.sleeping) current.changed.notify_one();
}

StatementWatch::~StatementWatch() {
    const std::lock_guard held(watcher->lock);
    watcher->statement = SQL_NULL_HSTMT;
}

}  // namespace kiv
