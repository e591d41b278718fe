"""Runs scripts one after another in a sanitized host that can harm nothing, and tells how each one ended."""

import ctypes
import dataclasses
import os
import pathlib
import pwd
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import time

from databases import odbc_data_sources

# Of processor time. A script that is blocked gets more, since the machine may just be busy.
SECONDS_UNTIL_TIME_OUT = 1.5
SECONDS_UNTIL_HUNG = 6
SECONDS_BLOCKED = 120
LARGEST_FILE = 16 << 20
LONGEST_LOG = 1 << 17
# The host lives on from one script to the next, and its caches of compiled patterns may hold 32 MB each for good,
# which the sanitizer's red zones about double; the limit on the whole process leaves room for them.
MEMORY_CAP = "allocator_may_return_null=1:max_allocation_size_mb=32:soft_rss_limit_mb=400:quarantine_size_mb=8"
# The host's resident memory grows by a few kilobytes a script while the blocks that it holds do not, with the
# sanitizer's own records of the paths taken, so a host that nears the limit is replaced, and shows its leaks then.
RENEWED_AT_MEGABYTES = 320

SERVED = re.compile(rb"\nserved, leaving (\d+) blocks and (-?\d+) descriptors\n\Z")
# The leak checker's own failure, which checked nothing: no fault of the host's.
CHECKER_FAILED = "LeakSanitizer has encountered a fatal error"
EXHAUSTED = re.compile(r"Unable to allocate|rss-limit-exceeded|allocation-size-too-big|out-of-memory")

SETTINGS = """
error_reporting = 2047
log_errors = On
session.save_path = "{folder}"
sendmail_path = true
mysql.default_host = "127.0.0.1:{database.port}"
mysql.default_user = "{database.user}"
mysql.default_password = "{database.password}"
"""

# Persistent links and databases stay open from one request to the next, so the first request opens those of the
# pool, and the descriptors of the requests after it are counted with them.
WARM_UP = 'mysql_pconnect(); pg_pconnect(""); dba_popen("pool.db", "c", "gdbm"); odbc_pconnect("kivlite", "", "");'


def drop_privileges():
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.setgroups([])
        os.setgid(nobody.pw_gid)
        os.setuid(nobody.pw_uid)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LARGEST_FILE, LARGEST_FILE))


def own_ids_mapped(libc):
    """In a new user namespace, so that a file system made there can hold this process's files."""
    settable_by_owner = 4, 1, 0, 0, 0
    libc.prctl(*settable_by_owner)
    try:
        for name, text in [("setgroups", "deny"), ("uid_map", f"{os.getuid()} {os.getuid()} 1"),
                           ("gid_map", f"{os.getgid()} {os.getgid()} 1")]:
            with open(f"/proc/self/{name}", "w") as mapping:
                mapping.write(text)
    except OSError:
        return False
    return True


def protect_all_but(folder):
    """Makes every other file read-only for this process and its children, if the kernel lets users do that. The
    folder lies in /tmp, which becomes an empty file system of their own where it can, since tmpfile() and the like
    make their files there whatever the environment says."""
    new_user_and_mounts, bind, mount_setattr, read_only, recursive = 0x10020000, 0x1000, 442, 1, 0x8000
    libc = ctypes.CDLL(None)
    if libc.unshare(new_user_and_mounts) != 0:
        return
    writable = folder
    if own_ids_mapped(libc) and libc.mount(b"tmpfs", b"/tmp", b"tmpfs", 0, None) == 0:
        folder.mkdir(parents=True)
        writable = pathlib.Path("/tmp")
    if libc.mount(bytes(writable), bytes(writable), None, bind, None) == 0:
        for path, added, removed in [(b"/", read_only, 0), (bytes(writable), 0, read_only)]:
            attributes = struct.pack("4Q", added, removed, 0, 0)
            libc.syscall(mount_setattr, -1, path, recursive, attributes, ctypes.c_size_t(len(attributes)))


@dataclasses.dataclass
class Outcome:
    log: str
    fault: str = ""
    leaked_blocks: int = 0
    exhausted: bool = False  # its memory or its time


class Sandbox:
    """`program` is a descriptor, because the unprivileged user may have no way to the build."""

    def __init__(self, program, root, files, database, postgres):
        self._program = program
        self._root = root
        self._folder = root / "work"
        self._files = files
        self._host = None
        self._pristine = None
        self._postgres = postgres
        (root / "kiv.ini").write_text(SETTINGS.format(folder=self._folder, database=database))
        # An ODBC data source that needs no server: a SQLite file beside the scratch folder.
        self._odbc_environment = odbc_data_sources(root, sqlite=root / "lite.db")

    def _start(self):
        environment = {"PATH": os.defpath, "TZ": "UTC", "KIVRC": self._root, "TMPDIR": self._folder,
                       "HTTP_ACCEPT_ENCODING": "gzip", "QUERY_STRING": "a0=1&a[]=2",
                       "ASAN_OPTIONS": MEMORY_CAP + ":handle_abort=1", "UBSAN_OPTIONS": "print_stacktrace=1",
                       **self._postgres.client_environment(), **self._odbc_environment}
        self._host = subprocess.Popen([f"/proc/self/fd/{self._program}"], pass_fds=[self._program], bufsize=0,
                                      stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      cwd=self._root, env=environment)
        # The first request opens what the process then keeps.
        self._serve(WARM_UP)

    def _fingerprint(self):
        try:
            return [(s.st_ctime_ns, s.st_mode, s.st_size, s.st_nlink)
                    for s in (os.lstat(f"{self._folder}/{name}") for name in ["", *self._files])]
        except OSError:
            return None

    def _remove_files(self):
        if self._folder.exists():
            self._folder.chmod(0o700)
            for parent, folders, _ in os.walk(self._folder):
                for folder in folders:
                    os.chmod(f"{parent}/{folder}", 0o700)
            shutil.rmtree(self._folder)

    def _restore_files(self):
        if self._pristine and self._pristine == self._fingerprint():
            return
        self._remove_files()
        for name, text in self._files.items():
            (self._folder / name).parent.mkdir(parents=True, exist_ok=True)
            (self._folder / name).write_text(text)
        self._pristine = self._fingerprint()

    def _resident_megabytes(self):
        with open(f"/proc/{self._host.pid}/status") as status:
            return int(re.search(r"VmRSS:\s*(\d+)", status.read())[1]) >> 10

    def _processor_seconds(self):
        with open(f"/proc/{self._host.pid}/stat") as status:
            return sum(map(int, status.read().split()[13:15])) / os.sysconf("SC_CLK_TCK")

    def _read_log(self):
        """Up to the end of the request or of the host. Aborting a host that hangs makes it print its stack."""
        log, begun, processor_before = b"", time.monotonic(), None
        while not SERVED.search(log[-80:]):
            waited = time.monotonic() - begun
            if waited > 0.5:
                processor_before = processor_before or self._processor_seconds()
                used = self._processor_seconds() - processor_before
                if waited > SECONDS_BLOCKED or used > SECONDS_UNTIL_HUNG:
                    self._host.send_signal(signal.SIGABRT)
                    return log + b"\nThe script hangs.\n" + self._host.stderr.read()
                if used > SECONDS_UNTIL_TIME_OUT:
                    self._host.send_signal(signal.SIGALRM)
                    log += b"\nThe script is timed out.\n"
            if select.select([self._host.stderr], [], [], 0.2)[0]:
                if not (more := self._host.stderr.read(65536)):
                    break
                log = log[-LONGEST_LOG:] + more
        return log

    def _serve(self, script):
        (self._root / "script.kiv").unlink(missing_ok=True)
        (self._root / "script.kiv").write_text('<?kiv chdir("work");\n' + script)
        self._host.stdin.write(b"script.kiv\n")
        return self._read_log()

    def run(self, script):
        # The sanitizer's own thread has a file open now and then, so a leak has to show twice.
        outcome = self._run_once(script)
        return self._run_once(script) if outcome.fault == "leaked a descriptor" else outcome

    def _run_once(self, script):
        self._restore_files()
        if not self._host:
            self._start()
        log = self._serve(script)
        text = log.decode(errors="replace")
        if served := SERVED.search(log[-80:]):
            fault = "leaked a descriptor" * (int(served[2]) > 0)
            if "soft rss limit exhausted" in text:
                self._stop()
            elif self._resident_megabytes() > RENEWED_AT_MEGABYTES:
                stopped = self._stop()
                text, fault = text + stopped.log, fault or stopped.fault
            return Outcome(text, fault, int(served[1]), exhausted="The script is timed out." in text)
        self._stop()
        if "The script hangs." in text:
            return Outcome(text, "hung")
        return Outcome(text, exhausted=True) if EXHAUSTED.search(text) else Outcome(text, "crashed")

    def _stop(self):
        host, self._host = self._host, None
        log = host.communicate()[1].decode(errors="replace")
        failed = host.returncode != 0 and CHECKER_FAILED not in log
        return Outcome(log, "failed at shutdown" * failed)

    def finish(self):
        """Shutting the host down shows what has leaked from outside request memory."""
        self._remove_files()
        return self._stop() if self._host else Outcome("")
