// Waiting for a MySQL server within the server's Timeout.
//
// The client library retries every interrupted read, so a statement that the server takes long over would
// outlast the Timeout. Such calls go through the library's non-blocking form instead: the library hands back
// what it waits for, and the wait here is cut into slices. When the Timeout comes, the connection is cut; the
// library then fails at once and returns, with the connection lost, and the caller's next poll of the
// interrupt ends the script outside the library's frames.
#pragma once

#include <mysql.h>

namespace kiv {

// The flags of `waiting` that came true, or those that let the library see the cut connection.
int mysql_wait_for_server(MYSQL* handle, int waiting);

// Runs a call that starts with `start` (giving the library's wait flags, 0 when done) and goes on with
// `resume` (given the flags that came true) until it is done.
template <class Start, class Resume>
void mysql_wait_out(MYSQL* handle, Start start, Resume resume) {
    int waiting = start();
    while (waiting != 0) waiting = resume(mysql_wait_for_server(handle, waiting));
}

}  // namespace kiv
