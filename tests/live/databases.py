"""Real database servers on loopback, started by the tests themselves and stopped by their pid.

    class Links(ApacheTestCase):
        def test_query(self):
            with MariaDb() as server:
                ...server.port, server.socket, server.user, server.password, server.database

A server runs as an unprivileged user, since MariaDB refuses root, in a folder of its own that the test removes.
The machine's own server, if any, is never used.
"""

import os
import pathlib
import pwd
import shutil
import signal
import subprocess
import tempfile

from apache import PATIENCE, free_port, wait_until

SERVICE_USER = "nobody"

# The kernel's asynchronous I/O contexts are few for the machine, and the suites start many servers at once.
SERVER_OPTIONS = ["--innodb-use-native-aio=0", "--innodb-buffer-pool-size=16M"]


def _as_service_user():
    """What starts a server process: the unprivileged user where we are root, ourselves otherwise."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", f"--reuid={SERVICE_USER}", "--regid=nogroup", "--clear-groups"]


class MariaDb:
    """A MariaDB server with an account that logs in with a password over TCP and the socket."""

    user = "kiv"
    password = "secret word"
    database = "kivtest"

    def __init__(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="kiv-mariadb-", dir="/tmp")).resolve()
        self.data = self.root / "data"
        self.socket = self.root / "server.sock"
        self.temporary = self.root / "tmp"
        self.port = None
        self.process = None
        self.root.chmod(0o755)
        self.temporary.mkdir()
        if os.geteuid() == 0:
            entry = pwd.getpwnam(SERVICE_USER)
            for folder in self.root, self.temporary:
                os.chown(folder, entry.pw_uid, entry.pw_gid)

    def __enter__(self):
        try:
            self._install()
            self.start()
            self.admin(f"CREATE USER '{self.user}'@'127.0.0.1' IDENTIFIED BY '{self.password}';"
                       f"CREATE USER '{self.user}'@'localhost' IDENTIFIED BY '{self.password}';"
                       f"GRANT ALL ON *.* TO '{self.user}'@'127.0.0.1';"
                       f"GRANT ALL ON *.* TO '{self.user}'@'localhost';"
                       f"CREATE DATABASE {self.database};")
        except BaseException:
            self._discard()
            raise
        return self

    def __exit__(self, *exception):
        self._discard()

    def _install(self):
        run = subprocess.run([*_as_service_user(), "mariadb-install-db", "--no-defaults", f"--datadir={self.data}",
                              "--auth-root-authentication-method=normal", "--skip-test-db", *self._options()],
                             capture_output=True, text=True, timeout=PATIENCE, stdin=subprocess.DEVNULL)
        if run.returncode != 0:
            raise AssertionError(f"mariadb-install-db failed:\n{run.stdout[-4000:]}{run.stderr[-4000:]}")

    def _options(self):
        """Its temporary files go to a folder of its own, since other servers and tests share /tmp."""
        return [*SERVER_OPTIONS, f"--tmpdir={self.temporary}"]

    def log(self):
        path = self.root / "error.log"
        return path.read_text(errors="backslashreplace") if path.exists() else ""

    def start(self):
        """Starts the server, on the port it had before if it ran already."""
        self.port = self.port or free_port()
        command = [*_as_service_user(), "mariadbd", "--no-defaults", f"--datadir={self.data}",
                   f"--socket={self.socket}", f"--port={self.port}", "--bind-address=127.0.0.1",
                   f"--pid-file={self.root / 'server.pid'}", f"--log-error={self.root / 'error.log'}",
                   "--skip-name-resolve", *self._options()]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_until(lambda: self.process.poll() is not None or self._answers(), "MariaDB to start")
        if self.process.poll() is not None:
            raise AssertionError("MariaDB did not start:\n" + self.log())

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(PATIENCE)
        self.process = None

    def _answers(self):
        return self._client("-e", "SELECT 1").returncode == 0

    def _client(self, *arguments):
        return subprocess.run(["mariadb", "--no-defaults", f"--socket={self.socket}", "-uroot", *arguments],
                              capture_output=True, text=True, timeout=PATIENCE, stdin=subprocess.DEVNULL)

    def admin(self, statements):
        """Runs statements as the server's root, and returns what they printed, tab-separated."""
        run = self._client("--batch", "--skip-column-names", "-e", statements)
        if run.returncode != 0:
            raise AssertionError(f"{statements!r} failed: {run.stderr}")
        return run.stdout

    def _discard(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)
