// The running process and script: who they are, pausing them, and what they cannot do.
#include <unistd.h>

#include <ctime>

#include "engine/core/bailout.h"
#include "engine/module/call.h"
#include "ext/standard/system/functions.h"
#include "main/files/script_owner.h"

namespace kiv {
namespace {

// A signal cuts the pause short only if it is the server's time-out.
void pause_for(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{milliseconds / 1000, milliseconds % 1000 * 1'000'000};
    do {
        vorn_poll_interrupt();
    } while (nanosleep(&left, &left) != 0);
}

void return_if_known(Call& call, std::int64_t fact) {
    call.returns(fact >= 0 ? Value(fact) : Value(false));
}

}  // namespace

void fn_sleep(Call& call) {
    if (call.expect_args(1)) pause_for(std::int64_t{call.integer(0)} * 1000);
}

// Whole milliseconds only.
void fn_usleep(Call& call) {
    if (call.expect_args(1)) pause_for(call.integer(0) / 1000);
}

void fn_getmypid(Call& call) {
    call.returns(getpid());
}

void fn_getmyuid(Call& call) {
    return_if_known(call, kiv_script_owner_uid());
}

void fn_getmygid(Call& call) {
    return_if_known(call, kiv_script_owner_gid());
}

void fn_getmyinode(Call& call) {
    return_if_known(call, kiv_script_stat_cache().inode);
}

void fn_getlastmod(Call& call) {
    return_if_known(call, kiv_script_stat_cache().modified);
}

void fn_get_current_user(Call& call) {
    if (call.expect_args(0)) call.returns(kiv_script_owner_name());
}

// Stands behind readlink, symlink, chroot and the like, whose names exist but which do nothing.
void fn_not_supported(Call& call) {
    call.fail("%s() is  not supported in this KIV build", call.name());
}

}  // namespace kiv
