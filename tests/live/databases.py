"""Real database servers on loopback, started by the tests themselves and stopped by their pid.

    class Links(ApacheTestCase):
        def test_query(self):
            with MariaDb() as server:
                ...server.port, server.socket, server.user, server.password, server.database

A server runs as an unprivileged user, since MariaDB and PostgreSQL refuse root, in a folder of its own that the
test removes. The machine's own server, if any, is never used.
"""

import glob
import os
import pathlib
import pwd
import secrets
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


def _service_folder(prefix):
    """A folder that the server's user owns, under /tmp, whose every folder that user can search."""
    root = pathlib.Path(tempfile.mkdtemp(prefix=prefix, dir="/tmp")).resolve()
    root.chmod(0o755)
    if os.geteuid() == 0:
        entry = pwd.getpwnam(SERVICE_USER)
        os.chown(root, entry.pw_uid, entry.pw_gid)
    return root


class MariaDb:
    """A MariaDB server with an account that logs in with a password over TCP and the socket."""

    user = "kiv"
    password = "secret word"
    database = "kivtest"

    def __init__(self):
        self.root = _service_folder("kiv-mariadb-")
        self.data = self.root / "data"
        self.socket = self.root / "server.sock"
        self.temporary = self.root / "tmp"
        self.port = None
        self.process = None
        self.temporary.mkdir()
        if os.geteuid() == 0:
            entry = pwd.getpwnam(SERVICE_USER)
            os.chown(self.temporary, entry.pw_uid, entry.pw_gid)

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

    def default_settings(self):
        """The settings that make this server's account the default link of the mysql functions."""
        return [f"mysql.default_host=127.0.0.1:{self.port}", f"mysql.default_user={self.user}",
                f'mysql.default_password="{self.password}"']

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


def _postgresql_program(name):
    """Debian keeps the server's programs out of PATH, in a folder for each major version."""
    found = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{name}"), key=lambda path: int(path.split("/")[4]))
    if not found:
        raise AssertionError(f"no PostgreSQL {name}: install the postgresql package")
    return found[-1]


class PostgreSql:
    """A PostgreSQL server with a role that logs in with a password (scram) over TCP, and a database that it owns.
    The superuser "postgres" may log in over the private socket in `socket_folder` without one; over TCP its
    password is a secret that nobody learns."""

    user = "kiv"
    password = "secret word"
    database = "kivtest"
    superuser = "postgres"

    def __init__(self):
        self.root = _service_folder("kiv-postgresql-")
        self.data = self.root / "data"
        self.socket_folder = self.root
        self.port = None

    def client_environment(self):
        """libpq's environment for a client that may be hostile: every connect goes to this server over TCP, even
        one that names another host, and gives up soon."""
        return {"PGHOSTADDR": "127.0.0.1", "PGHOST": "127.0.0.1", "PGPORT": str(self.port), "PGUSER": self.user,
                "PGPASSWORD": self.password, "PGDATABASE": self.database, "PGCONNECT_TIMEOUT": "2"}

    def __enter__(self):
        try:
            self._install()
            self.start()
            self.admin(f"CREATE ROLE {self.user} LOGIN PASSWORD '{self.password}'", database="postgres")
            self.admin(f"CREATE DATABASE {self.database} OWNER {self.user}", database="postgres")
        except BaseException:
            self._discard()
            raise
        return self

    def __exit__(self, *exception):
        self._discard()

    def _as_owner(self, *command, check=True):
        return subprocess.run([*_as_service_user(), *command], check=check, capture_output=True, text=True,
                              timeout=PATIENCE, stdin=subprocess.DEVNULL)

    def _install(self):
        password_file = self.root / "superuser.pw"
        password_file.write_text(secrets.token_hex(16) + "\n")
        if os.geteuid() == 0:
            entry = pwd.getpwnam(SERVICE_USER)
            os.chown(password_file, entry.pw_uid, entry.pw_gid)
        password_file.chmod(0o600)
        self._as_owner(_postgresql_program("initdb"), "-D", str(self.data), "-U", self.superuser,
                       f"--pwfile={password_file}", "-A", "scram-sha-256", "--auth-local=trust", "-E", "UTF8",
                       "--locale=C.UTF-8", "--no-sync")
        password_file.unlink()

    def log(self):
        path = self.root / "server.log"
        return path.read_text(errors="backslashreplace") if path.exists() else ""

    def start(self):
        """Starts the server, on the port it had before if it ran already."""
        self.port = self.port or free_port()
        options = (f"-k {self.socket_folder} -p {self.port} -c listen_addresses=127.0.0.1 -c fsync=off")
        run = self._as_owner(_postgresql_program("pg_ctl"), "-D", str(self.data), "-l",
                             str(self.root / "server.log"), "-w", "-o", options, "start", check=False)
        if run.returncode != 0:
            raise AssertionError(f"PostgreSQL did not start:\n{run.stdout}{run.stderr}{self.log()}")

    def stop(self):
        if (self.data / "postmaster.pid").exists():
            self._as_owner(_postgresql_program("pg_ctl"), "-D", str(self.data), "-w", "-m", "fast", "stop",
                           check=False)

    def admin(self, statements, database=None):
        """Runs statements as the superuser, and returns what they printed, one row a line, fields by "|"."""
        run = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", str(self.socket_folder),
                              "-p", str(self.port), "-U", self.superuser, "-d", database or self.database,
                              "-c", statements], capture_output=True, text=True, timeout=PATIENCE,
                             stdin=subprocess.DEVNULL)
        if run.returncode != 0:
            raise AssertionError(f"{statements!r} failed: {run.stderr}")
        return run.stdout

    def _discard(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


POSTGRESQL_DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"
SQLITE_DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"


def odbc_data_sources(folder, postgresql=None, sqlite=None):
    """Writes a driver list and data sources of our own into `folder`: "kivpg" for the PostgreSQL server through
    psqlODBC's ANSI driver, "kivlite" for the SQLite database file. Returns the environment in which the driver
    manager reads them. CommLog and Debug are off: the package's defaults write every statement to a file in /tmp
    that anyone may read."""
    folder = pathlib.Path(folder)
    (folder / "odbcinst.ini").write_text(f"[kiv postgresql]\nDriver = {POSTGRESQL_DRIVER}\nCommLog = 0\nDebug = 0\n\n"
                                         f"[kiv sqlite]\nDriver = {SQLITE_DRIVER}\n")
    sources = []
    if postgresql:
        sources.append(f"[kivpg]\nDriver = kiv postgresql\nServername = 127.0.0.1\nPort = {postgresql.port}\n"
                       f"Database = {postgresql.database}\nCommLog = 0\nDebug = 0\n")
    if sqlite:
        sources.append(f"[kivlite]\nDriver = kiv sqlite\nDatabase = {sqlite}\n")
    (folder / "odbc.ini").write_text("\n".join(sources))
    for name in "odbcinst.ini", "odbc.ini":
        (folder / name).chmod(0o644)
    return {"ODBCSYSINI": str(folder), "ODBCINI": str(folder / "odbc.ini")}


def hostile_texts():
    """What an escape must carry through a server's parser unchanged: every byte alone and all of them in a row,
    each lead byte of a multi-byte character before a quote, a backslash or a NUL, whole characters beside them,
    and the usual ways out of a literal."""
    texts = [bytes([byte]) for byte in range(256)] + [bytes(range(256))]
    texts += [bytes([lead]) + tail for lead in range(0x80, 0x100) for tail in (b"'", b"\\", b'"', b"\0")]
    texts += ["é'ü\\'".encode(), "\u20ac\\\"".encode(), b"x' OR '1'='1", b"\\'; DROP TABLE t; -- ", b"\\"]
    return texts
