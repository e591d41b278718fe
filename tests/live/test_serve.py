"""./serve, and the examples that it serves."""

import contextlib
import http.client
import os
import pathlib
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import unittest
import urllib.error
import urllib.request

from apache import CHECKOUT, PATIENCE, free_port, wait_until

SERVE = CHECKOUT / "serve"
NOBODY = pwd.getpwnam("nobody")
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch(url, body=None, headers=None):
    try:
        with opener.open(urllib.request.Request(url, body, headers or {}), timeout=PATIENCE) as response:
            return response.read().decode()
    except urllib.error.HTTPError as error:
        return error.code


def processes_that_mention(text):
    found = []
    for path in pathlib.Path("/proc").glob("[0-9]*/cmdline"):
        with contextlib.suppress(OSError):
            if text.encode() in path.read_bytes():
                found.append(path.parent.name)
    return found


def address_space_of(scratch):
    """The limit of the server's first process, in bytes."""
    limits = pathlib.Path(f"/proc/{(scratch / 'apache.pid').read_text().strip()}/limits").read_text()
    return int(re.search(r"^Max address space +(\d+)", limits, re.MULTILINE)[1])


class Serve(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory(dir="/tmp")))
        self.folder.chmod(0o755)

    @contextlib.contextmanager
    def serving(self, *arguments, command=SERVE, env=None, stop=signal.SIGTERM, as_user=()):
        """Gives the URL. Afterwards checks that the signal leaves nothing behind."""
        port = free_port()
        self.terminal = self.folder / "terminal"
        with open(self.terminal, "w") as terminal:
            process = subprocess.Popen([*as_user, command, "--port", str(port), *arguments], stdout=terminal,
                                       stderr=terminal, cwd=self.folder, env=os.environ | (env or {}),
                                       preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        try:
            wait_until(lambda: "Command line" in self.terminal.read_text() or process.poll() is not None, "./serve")
            self.assertIn(f"http://127.0.0.1:{port}/", self.terminal.read_text())
            self.scratch = scratch = pathlib.Path(re.search(r"-d (\S+)", self.terminal.read_text())[1])
            yield f"http://127.0.0.1:{port}/"
        finally:
            process.send_signal(stop)
            process.wait(PATIENCE)
        self.assertEqual(process.returncode, 0)
        self.assertEqual(processes_that_mention(scratch.name), [])
        self.assertFalse(scratch.exists())

    def test_the_examples_run_from_a_checkout_that_only_its_owner_can_enter(self):
        checkout = self.folder / "home"
        checkout.mkdir(0o700)
        shutil.copy(SERVE, checkout)
        shutil.copytree(CHECKOUT / "examples", checkout / "examples")
        for name in ["build", "conf", "tools", "packages.txt"]:
            (checkout / name).symlink_to(CHECKOUT / name)

        with self.serving(command=checkout / "serve", stop=signal.SIGINT) as url:
            self.assertIn(f"The server runs as www-data, who may read {checkout}/examples while", self.terminal.read_text())
            (checkout / "examples/added.kiv").write_text("<?kiv echo 'added';")
            self.assertEqual(fetch(url + "added.kiv"), "added")
            pages = re.findall(r'href="(\w+)\.kiv"', fetch(url))
            self.assertIn("hello", pages)
            for page in pages:
                self.assertNotRegex(fetch(f"{url}{page}.kiv"), "</b> on line <b>", page)
                self.assertIn(f"<h1>{page}.kiv</h1>", fetch(f"{url}source.kiv?page={page}"))
            self.assertIn("59.40", fetch(url + "table.kiv"))
            self.assertIn("Hello, O'Hara &lt;3!", fetch(url + "form.kiv", b"name=O'Hara+<3"))
            body = b'--B\r\nContent-Disposition: form-data; name="document"; filename="a"\r\n\r\nabc\r\n--B--\r\n'
            self.assertIn("900150983cd24fb0d6963f7d28e17f72",
                          fetch(url + "upload.kiv", body, {"Content-Type": "multipart/form-data; boundary=B"}))
        # What serve gave, it takes back.
        for path in checkout, checkout / "examples", checkout / "examples/added.kiv":
            self.assertNotIn("www-data", subprocess.run(["getfacl", "-p", path], capture_output=True, text=True).stdout)

    def test_a_folder_of_ones_own(self):
        site = self.folder / 'a "site" [1]'
        site.mkdir()
        site.chmod(0o755)
        for path, text in {
            self.folder / "kiv.ini": "precision=3",
            site / ".htaccess": "kiv_value highlight.bg red",
            site / "index.kiv": '<?kiv error_log("for the terminal"); echo 1 / 3, ini_get("highlight.bg");',
            site / "shown.kivs": "<?kiv echo 1;",
            site / "environment.kiv": '<?kiv echo implode(",", array_keys($_ENV));',
        }.items():
            path.write_text(text)
            path.chmod(0o644)

        with self.serving(site.name, "--env", "GIVEN=1", env={"KIVRC": ".", "LANG": "C.UTF-8", "TZ": "UTC", "SECRET": "x"}) as url:
            self.assertIn(f"Settings: {self.folder}/kiv.ini\n", self.terminal.read_text())
            self.assertEqual(address_space_of(self.scratch), 4 << 30)
            self.assertEqual(fetch(url), "0.333red")
            self.assertIn("&lt;?kiv", fetch(url + "shown.kivs"))
            self.assertEqual(fetch(url + ".htaccess"), 403)
            wait_until(lambda: "for the terminal" in self.terminal.read_text(), "the error log")
            wait_until(lambda: '"GET /shown.kivs HTTP/1.1" 200' in self.terminal.read_text(), "the access log")
            self.assertEqual(fetch(url + "environment.kiv"), "PATH,LANG,TZ,KIVRC,GIVEN")

    def test_a_folder_that_only_its_owner_may_read(self):
        site = self.folder / "site"
        site.mkdir(0o700)
        (site / "index.kiv").write_text("<?kiv $user = posix_getpwuid(posix_geteuid()); echo $user['name'];")
        for path in site, site / "index.kiv":
            os.chown(path, NOBODY.pw_uid, NOBODY.pw_gid)
        with self.serving(site.name) as url:
            self.assertIn(f"The server runs as nobody, who owns {site}.", self.terminal.read_text())
            self.assertEqual(fetch(url), "nobody")

    def test_as_a_normal_user(self):
        """From a checkout that the user may run but not change, as the README's examples are written."""
        checkout = self.folder / "shared"
        for name in "conf", "tools":
            shutil.copytree(CHECKOUT / name, checkout / name)
        for name in "serve", "packages.txt", "build/release/libkiv4.so":
            (checkout / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(CHECKOUT / name, checkout / name)
        home = self.folder / "home"
        for folder, mode in [(home, 0o700), (home / "site", 0o755), (home / "closed", 0)]:
            folder.mkdir(mode)
            os.chown(folder, NOBODY.pw_uid, NOBODY.pw_gid)
        (home / "site/index.kiv").write_text("<?kiv echo 'served';")
        as_nobody = ["setpriv", "--reuid", "nobody", "--regid", str(NOBODY.pw_gid), "--clear-groups"]

        with self.serving(f"{home}/site", command=checkout / "serve", as_user=as_nobody, env={"HOME": str(home)}) as url:
            self.assertEqual(fetch(url), "served")
        run = subprocess.run([*as_nobody, checkout / "serve", "closed"], cwd=home, capture_output=True, text=True,
                             timeout=PATIENCE)
        self.assertEqual((run.returncode, run.stdout), (1, ""))
        self.assertEqual(run.stderr, f"serve: nobody cannot read {home}/closed; make it readable with: "
                                     f"chmod -R u+rX {home}/closed\n")

    def test_a_script_that_outgrows_the_memory_setting_ends_its_process_with_a_message(self):
        site = self.folder / "site"
        site.mkdir()
        site.chmod(0o755)
        for name, text in {"grow.kiv": '<?kiv for ($s = "x"; ; $s = $s . $s) {}', "index.kiv": "<?kiv echo 'served';"}.items():
            (site / name).write_text(text)
            (site / name).chmod(0o644)
        with self.serving("--memory=1G", site.name) as url:
            self.assertEqual(address_space_of(self.scratch), 1 << 30)
            with self.assertRaises(http.client.RemoteDisconnected):
                fetch(url + "grow.kiv")
            wait_until(lambda: "Unable to allocate" in self.terminal.read_text(), "the message")
            self.assertEqual(fetch(url), "served")

    def test_each_mistake_gets_one_line(self):
        busy = self.enterContext(socket.create_server(("127.0.0.1", 0))).getsockname()[1]
        for arguments, expected in [
            (["--port", str(busy)], f"port {busy} is already in use"),
            (["missing"], "there is no folder missing"),
            (["--port", "http"], "not a port number"),
            (["--memory", "4GB"], "not a size"),
        ]:
            run = subprocess.run([SERVE, *arguments], cwd=self.folder, capture_output=True, text=True, timeout=PATIENCE)
            self.assertEqual((run.returncode, run.stdout), (1, ""))
            self.assertRegex(run.stderr, rf"\Aserve: .*{expected}.*\n\Z")


if __name__ == "__main__":
    unittest.main()
