"""Runs a real prefork Apache with the module of the build in $KIV_BUILD, on a free loopback port.

    class Greeting(ApacheTestCase):
        INI = "precision=3"
        FILES = {"third.kiv": "<?kiv echo 1 / 3;"}

        def test_precision(self):
            self.assertEqual(self.server.request("/third.kiv").text, "0.333")
            self.assertEqual(self.server.run("<?kiv echo $_GET['a'];", "?a=1").text, "1")

or, for a server of one's own, `with Apache(ini=..., conf=..., files=...) as server:`.

In `ini` and `conf`, {site} stands for the document root and {tmp} for a folder that scripts may write to.
`address_space` limits each of the server's processes to that many bytes, as `ulimit -v` does.
Stopping the server fails the test if a process crashed or a sanitizer reported something.
"""

import dataclasses
import http.client
import itertools
import os
import pathlib
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

CHECKOUT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("KIV_BUILD", CHECKOUT / "build/release")).resolve()
MODULE = BUILD / "libkiv4.so"
APACHE = shutil.which("apache2", path=os.defpath + ":/usr/sbin")
APACHE_MODULES = "/usr/lib/apache2/modules"

# How long anything may take. It is generous, since the machine may be busy.
PATIENCE = 60

DEFAULT_INI = "html_errors=0\nerror_reporting=2047\n"
TROUBLE = re.compile(r"Sanitizer|runtime error:|exit signal|terminate called|Assertion .* failed")

CONFIGURATION = """
LoadModule kiv4_module "{module}"
Include kiv.conf
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
DefaultRuntimeDir .
PidFile apache.pid
ErrorLog error.log
TypesConfig /dev/null
AddType text/html .html
AddType text/plain .txt
DocumentRoot {site}
<Directory {site}>
    AllowOverride All
</Directory>
<IfModule mpm_prefork_module>
    StartServers {processes}
    MinSpareServers 1
    MaxSpareServers {processes}
    MaxRequestWorkers {processes}
</IfModule>
"""


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as listener:
        return listener.getsockname()[1]


def wait_until(condition, what):
    """Returns the condition's first true value."""
    deadline = time.monotonic() + PATIENCE
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.02)
    return value


def to_bytes(content):
    return content.encode() if isinstance(content, str) else content


def sanitizer_environment():
    """Apache itself is not instrumented, so the runtime is preloaded, with the library whose throw it wraps."""
    libraries = subprocess.run(["ldd", MODULE], capture_output=True, text=True, check=True).stdout
    if "libasan" not in libraries:
        return {}
    preloaded = [re.search(rf"/\S*{name}\.so\S*", libraries)[0] for name in ("libasan", r"libstdc\+\+")]
    return {"LD_PRELOAD": " ".join(preloaded), "ASAN_OPTIONS": "detect_leaks=0:allow_user_segv_handler=0"}


@dataclasses.dataclass
class Response:
    status: int
    headers: http.client.HTTPMessage
    body: bytes

    @property
    def text(self):
        return self.body.decode(errors="backslashreplace")

    @classmethod
    def of(cls, response):
        return cls(response.status, response.headers, response.read())


class Apache:
    """One process serves all requests unless `processes` says otherwise, so that each inherits from the last."""

    def __init__(self, ini="", conf="", files=None, modules=(), env=None, processes=1, mpm="prefork",
                 address_space=None):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="kiv-live-", dir="/tmp")).resolve()
        self.site = self.root / "site"
        self.tmp = self.root / "tmp"
        self.port = None
        self.process = None
        self._conf = conf
        self._modules = [f"mpm_{mpm}", "authz_core", "dir", "mime", *modules]
        self._env = env or {}
        self._processes = processes
        self._address_space = address_space
        self._script_numbers = itertools.count(1)
        # Apache will not serve as root.
        self._user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None

        self.root.chmod(0o755)
        self._make_folder(self.site)
        self._make_folder(self.tmp)
        shutil.copy(CHECKOUT / "conf/kiv.conf", self.root)
        self.set_ini(ini)
        for name, content in (files or {}).items():
            self.write(name, content)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self._discard()
            raise
        return self

    def __exit__(self, *exception):
        self.stop()

    def _hand_over(self, path, mode):
        path.chmod(mode)
        if self._user:
            os.chown(path, self._user.pw_uid, self._user.pw_gid)

    def _make_folder(self, folder):
        if not folder.exists():
            self._make_folder(folder.parent)
            folder.mkdir()
            self._hand_over(folder, 0o755)

    def _filled(self, text):
        return text.replace("{site}", str(self.site)).replace("{tmp}", str(self.tmp))

    def write(self, name, content, mode=0o644):
        """Puts a file, owned by the server's user, below the document root."""
        path = self.site / name
        self._make_folder(path.parent)
        path.write_bytes(to_bytes(content))
        self._hand_over(path, mode)
        return path

    def set_ini(self, ini):
        (self.root / "kiv.ini").write_text(DEFAULT_INI + self._filled(ini) + "\n")

    def log(self):
        """The error log, and whatever Apache printed before it opened that."""
        path = self.root / "error.log"
        return path.read_text(errors="backslashreplace") if path.exists() else ""

    def _write_configuration(self):
        lines = [f"LoadModule {name}_module {APACHE_MODULES}/mod_{name}.so" for name in self._modules]
        if self._user:
            lines += [f"User #{self._user.pw_uid}", f"Group #{self._user.pw_gid}"]
        lines.append(CONFIGURATION.format(module=MODULE, port=self.port, site=self.site, processes=self._processes))
        (self.root / "apache.conf").write_text("\n".join(lines) + self._filled(self._conf) + "\n")

    def _launch(self):
        environment = {"PATH": os.defpath, "TZ": "UTC", "KIVRC": str(self.root), "TMPDIR": str(self.tmp)}
        environment |= sanitizer_environment() | self._env
        # The server gets a session of its own, but does not outlive a test that is killed.
        command = ["setpriv", "--pdeathsig", "TERM", APACHE, "-d", self.root, "-f", "apache.conf", "-DNO_DETACH"]
        if self._address_space:
            # As an operator would, in the shell that starts Apache.
            command = ["sh", "-c", f'ulimit -v {self._address_space >> 10} && exec "$@"', "sh", *command]
        with open(self.root / "error.log", "w") as log:
            self.process = subprocess.Popen(command, env=environment, cwd="/", stdout=log, stderr=log, umask=0o022)

    def _times_started(self):
        return self.log().count("resuming normal operations")

    def start(self):
        # Another test can take the port between the choice and Apache's bind.
        for _ in range(10):
            self.port = free_port()
            self._write_configuration()
            self._launch()
            wait_until(lambda: self._times_started() or self.process.poll() is not None, "Apache to start")
            if self.process.poll() is None:
                return
            if "Address already in use" not in self.log():
                break
        raise AssertionError("Apache did not start:\n" + self.log())

    def restart_gracefully(self):
        before = self._times_started()
        self.process.send_signal(signal.SIGUSR1)
        wait_until(lambda: self._times_started() > before, "Apache to restart")

    def _discard(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        shutil.rmtree(self.root)

    def stop(self):
        try:
            self.process.terminate()
            status = self.process.wait(PATIENCE)
            if status != 0 or TROUBLE.search(self.log()):
                raise AssertionError(f"Apache was in trouble (exit status {status}):\n{self.log()[-20000:]}")
        finally:
            self._discard()

    def url(self, path="/"):
        return f"http://127.0.0.1:{self.port}{path}"

    def connect(self):
        """A bare socket, for a client that misbehaves."""
        return socket.create_connection(("127.0.0.1", self.port), PATIENCE)

    def request(self, path, body=None, headers=None, method=None):
        """A body makes it a POST, by default of a form."""
        form = {} if body is None else {"Content-Type": "application/x-www-form-urlencoded"}
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE)
        try:
            method = method or ("GET" if body is None else "POST")
            connection.request(method, path, to_bytes(body), form | (headers or {}))
            return Response.of(connection.getresponse())
        finally:
            connection.close()

    def request_all(self, paths):
        """GETs the paths in turn over one connection that is kept alive, so that one process answers them all."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=PATIENCE)
        try:
            responses = []
            for path in paths:
                connection.request("GET", path)
                responses.append(Response.of(connection.getresponse()))
                if responses[-1].headers.get("Connection", "").lower() == "close":
                    raise AssertionError(f"the server closed the connection after {path}")
            return responses
        finally:
            connection.close()

    def run(self, script, query="", folder="", **options):
        """Saves the script under a new name and requests it."""
        name = pathlib.PurePath(folder, f"script{next(self._script_numbers)}.kiv")
        self.write(name, script)
        return self.request(f"/{name}{query}", **options)


class ApacheTestCase(unittest.TestCase):
    """The tests of a class share one server, `self.server`."""

    INI = ""
    CONF = ""
    FILES = {}
    MODULES = ()
    PROCESSES = 1
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.server = cls.enterClassContext(Apache(cls.INI, cls.CONF, cls.FILES, cls.MODULES, processes=cls.PROCESSES))
