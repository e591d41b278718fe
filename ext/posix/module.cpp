// Each function is one system call. None warns: a failure gives false and leaves its error number behind.
#include "ext/posix/module.h"

#include <grp.h>
#include <pwd.h>
#include <sys/times.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "engine/core/unit_state.h"
#include "engine/module/parse_args.h"
#include "main/info_tables.h"
#include "platform/error_text.h"
#include "platform/path_resolver.h"

namespace kiv {
namespace {

// Scripts rely on it outliving their request.
ProcessLocal<int> last_error;

void fail(Call& call) {
    *last_error = errno;
    call.returns(false);
}

void return_success(Call& call, int result) {
    result < 0 ? fail(call) : call.returns(true);
}

void return_text(Call& call, const char* text) {
    text == nullptr ? fail(call) : call.returns(text);
}

bool takes_nothing(Call& call) {
    return vorn_parse_args(call, "") == Status::ok;
}

template <auto get>
void fn_get_id(Call& call) {
    if (takes_nothing(call)) call.returns(get());
}

template <auto set>
void fn_with_one_id(Call& call) {
    Long id = 0;
    if (vorn_parse_args(call, "l", id) == Status::ok) return_success(call, set(id));
}

template <auto act>
void fn_with_two_numbers(Call& call) {
    Long first = 0;
    Long second = 0;
    if (vorn_parse_args(call, "ll", first, second) == Status::ok) return_success(call, act(first, second));
}

void fn_posix_getgroups(Call& call) {
    if (!takes_nothing(call)) return;
    std::vector<gid_t> ids(std::max(getgroups(0, nullptr), 0));
    if (getgroups(static_cast<int>(ids.size()), ids.data()) < 0) return fail(call);
    Array groups;
    for (const gid_t id : ids) groups.append(id);
    call.returns(std::move(groups));
}

void fn_posix_getlogin(Call& call) {
    if (takes_nothing(call)) return_text(call, getlogin());
}

void fn_posix_uname(Call& call) {
    if (!takes_nothing(call)) return;
    utsname system{};
    if (uname(&system) < 0) return fail(call);
    Array fields;
    fields.set("sysname", system.sysname);
    fields.set("nodename", system.nodename);
    fields.set("release", system.release);
    fields.set("version", system.version);
    fields.set("machine", system.machine);
    call.returns(std::move(fields));
}

void fn_posix_times(Call& call) {
    if (!takes_nothing(call)) return;
    tms used{};
    const clock_t ticks = times(&used);
    if (ticks == -1) return fail(call);
    Array fields;
    fields.set("ticks", ticks);
    fields.set("utime", used.tms_utime);
    fields.set("stime", used.tms_stime);
    fields.set("cutime", used.tms_cutime);
    fields.set("cstime", used.tms_cstime);
    call.returns(std::move(fields));
}

void fn_posix_ttyname(Call& call) {
    ValueRef descriptor;
    if (vorn_parse_args(call, "z", descriptor) == Status::ok)
        return_text(call, ttyname(descriptor->to_long()));
}

void fn_posix_isatty(Call& call) {
    ValueRef descriptor;
    if (vorn_parse_args(call, "z", descriptor) == Status::ok)
        call.returns(isatty(descriptor->to_long()) == 1);
}

void fn_posix_getcwd(Call& call) {
    if (!takes_nothing(call)) return;
    const std::optional<std::string> directory = current_directory();
    return_text(call, directory ? directory->c_str() : nullptr);
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

Array kiv_posix_group_to_array(const group& entry) {
    Array members;
    for (char** member = entry.gr_mem; *member != nullptr; ++member) members.append(*member);
    Array fields;
    fields.set("name", entry.gr_name);
    fields.set("members", std::move(members));
    fields.set("gid", entry.gr_gid);
    return fields;
}

Array kiv_posix_passwd_to_array(const passwd& entry) {
    Array fields;
    fields.set("name", entry.pw_name);
    fields.set("passwd", or_empty(entry.pw_passwd));
    fields.set("uid", entry.pw_uid);
    fields.set("gid", entry.pw_gid);
    fields.set("gecos", or_empty(entry.pw_gecos));
    fields.set("dir", or_empty(entry.pw_dir));
    fields.set("shell", or_empty(entry.pw_shell));
    return fields;
}

// The system sets no error number for an entry that is merely missing.
template <auto look_up, auto to_array, class Wanted>
void return_entry(Call& call, Wanted wanted) {
    errno = 0;
    if (const auto* entry = look_up(wanted)) return call.returns(to_array(*entry));
    if (errno == 0) errno = ENOENT;
    fail(call);
}

// The C library would look up the name only as far as a NUL, and answer for another user or group.
template <auto look_up, auto to_array>
void fn_entry_by_name(Call& call) {
    String name;
    if (vorn_parse_args(call, "s", name) != Status::ok) return;
    if (name.up_to_nul().size() != name.size()) {
        errno = EINVAL;
        return fail(call);
    }
    return_entry<look_up, to_array>(call, name.c_str());
}

template <auto look_up, auto to_array>
void fn_entry_by_id(Call& call) {
    Long id = 0;
    if (vorn_parse_args(call, "l", id) == Status::ok) return_entry<look_up, to_array>(call, id);
}

void fn_posix_get_last_error(Call& call) {
    if (takes_nothing(call)) call.returns(*last_error);
}

void fn_posix_strerror(Call& call) {
    Long number = 0;
    if (vorn_parse_args(call, "l", number) == Status::ok) call.returns(error_text(number));
}

constexpr FunctionEntry functions[] = {
    {"posix_kill", fn_with_two_numbers<kill>},
    {"posix_getpid", fn_get_id<getpid>},
    {"posix_getppid", fn_get_id<getppid>},
    {"posix_getuid", fn_get_id<getuid>},
    {"posix_setuid", fn_with_one_id<setuid>},
    {"posix_geteuid", fn_get_id<geteuid>},
    {"posix_getgid", fn_get_id<getgid>},
    {"posix_setgid", fn_with_one_id<setgid>},
    {"posix_getegid", fn_get_id<getegid>},
    {"posix_getgroups", fn_posix_getgroups},
    {"posix_getlogin", fn_posix_getlogin},
    {"posix_getpgrp", fn_get_id<getpgrp>},
    {"posix_setpgid", fn_with_two_numbers<setpgid>},
    {"posix_uname", fn_posix_uname},
    {"posix_times", fn_posix_times},
    {"posix_ttyname", fn_posix_ttyname},
    {"posix_isatty", fn_posix_isatty},
    {"posix_getcwd", fn_posix_getcwd},
    {"posix_getgrnam", fn_entry_by_name<getgrnam, kiv_posix_group_to_array>},
    {"posix_getgrgid", fn_entry_by_id<getgrgid, kiv_posix_group_to_array>},
    {"posix_getpwnam", fn_entry_by_name<getpwnam, kiv_posix_passwd_to_array>},
    {"posix_getpwuid", fn_entry_by_id<getpwuid, kiv_posix_passwd_to_array>},
    {"posix_get_last_error", fn_posix_get_last_error},
    {"posix_errno", fn_posix_get_last_error},
    {"posix_strerror", fn_posix_strerror},
};

void kiv_posix_info(const ModuleEntry& module) {
    kiv_info_module_section(module, {{"Revision", "$Revision: 1.5 $"}});
}

}  // namespace

const ModuleEntry posix_module{.name = "posix", .functions = functions, .info = kiv_posix_info};

}  // namespace kiv
