"""Starting, restarting and stopping the server, and requests that end badly."""

import pathlib
import time
import unittest

from apache import Apache, ApacheTestCase, wait_until

STATE = """<?kiv
    function last() { echo " ", getcwd(); }
    register_shutdown_function("last");
    printf("%d %s %o %d %d", getmypid(), ini_get("precision"), umask(), ob_get_level(), connection_status());
"""

MESS = """<?kiv
    function last() {
        fwrite(fopen($GLOBALS["_GET"]["note"], "w"), "status " . connection_status());
        chdir("/etc");
    }
    register_shutdown_function("last");
    ini_set("precision", 3); umask(0707); chdir("/usr");
"""


class RequestsThatEndBadly(ApacheTestCase):
    """After each, the same process serves the next request as if nothing had happened."""

    CONF = "Timeout 2"

    def setUp(self):
        self.state = self.server.run(STATE).text
        self.assertRegex(self.state, r"^\d+ 14 22 0 0 /$")
        self.note = self.server.tmp / self.id()
        self.note.touch()
        self.note.chmod(0o666)
        self.query = f"?note={self.note}"

    def tearDown(self):
        self.assertEqual(self.server.run(STATE).text, self.state)

    def test_fatal_error(self):
        self.assertIn("Fatal error", self.server.run(MESS + "ob_start(); nothing();", self.query).text)
        self.assertEqual(self.note.read_text(), "status 0")

    def hang_up_on(self, code):
        self.server.write("talks.kiv", MESS + code)
        with self.server.connect() as client:
            client.sendall(f"GET /talks.kiv{self.query} HTTP/1.0\r\n\r\n".encode())
            client.recv(1)
        return wait_until(self.note.read_text, "the shutdown function")

    def test_a_client_that_hangs_up_ends_the_script(self):
        self.assertEqual(self.hang_up_on('for (;;) echo str_repeat("x", 1000);'), "status 1")

    def test_unless_the_script_ignores_that(self):
        code = f'ignore_user_abort(1); while (!connection_aborted()) {{ echo "x"; flush(); }} touch("{self.note}.end");'
        self.hang_up_on(code)
        self.assertTrue(self.note.with_name(self.note.name + ".end").exists())

    def test_the_timeout_ends_an_endless_script(self):
        self.assertEqual(self.server.run(MESS + 'echo "begun"; for (;;);', self.query).text, "begun")
        self.assertEqual(self.note.read_text(), "status 0")
        self.assertIn("ran longer than the server's Timeout", self.server.log())

    def test_a_script_that_the_timeout_ends_before_it_has_printed_anything_fails(self):
        for code in ['header("Set-Cookie: half=done"); for (;;);',
                     'function endless() { for (;;); } register_shutdown_function("endless");']:
            logged = self.server.log().count("ran longer")
            response = self.server.run(MESS + code, self.query)
            self.assertEqual((response.status, response.headers["Set-Cookie"]), (500, None), code)
            self.assertIn("Internal Server Error", response.text)
            self.assertGreater(self.server.log().count("ran longer"), logged)

    def test_the_timeout_ends_a_wait_and_then_an_endless_shutdown_function(self):
        script = """<?kiv function last() { echo "last"; for (;;); } register_shutdown_function("last");
                    $first = fopen("lock", "w"); flock($first, LOCK_EX);
                    flock(fopen("lock", "w"), LOCK_EX); echo "not reached";"""
        logged = self.server.log().count("ran longer")
        self.assertEqual(self.server.run(script).text, "last")
        self.assertEqual(self.server.log().count("ran longer"), logged + 2)

    def test_the_time_of_an_earlier_request_neither_wakes_nor_ends_a_script(self):
        self.server.run("")
        time.sleep(1.5)
        script = '<?kiv sleep(1); echo "done";'
        self.assertEqual(self.server.run(script).text, "done")

    def test_a_slow_body_does_not_count_against_the_script(self):
        self.server.write("form.kiv", '<?kiv for ($i = 0; $i < 3; $i++) echo strlen($_POST["a"]);')
        with self.server.connect() as client:
            client.sendall(b"POST /form.kiv HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           b"Content-Length: 27\r\n\r\na=")
            for _ in range(25):
                time.sleep(0.1)
                client.sendall(b"x")
            self.assertTrue(client.makefile("rb").read().endswith(b"252525"))


class Server(unittest.TestCase):
    def test_a_graceful_restart_finishes_the_running_script_and_rereads_kiv_ini(self):
        waits = '<?kiv touch("begun"); while (!@fopen("go", "r")) usleep(10000); echo ini_get("precision");'
        with Apache("precision=3", files={"waits.kiv": waits}, processes=2) as server, server.connect() as client:
            client.sendall(b"GET /waits.kiv HTTP/1.0\r\n\r\n")
            wait_until((server.site / "begun").exists, "the script to begin")
            for precision in "45":
                server.set_ini(f"precision={precision}")
                server.restart_gracefully()
                wait_until(lambda: server.run('<?kiv echo ini_get("precision");').text == precision, "the new setting")
            # The filters that each request adds or removes are those of the configuration read last.
            self.assertEqual(server.run("0123456789", headers={"Range": "bytes=2-4"}).text, "0123456789")
            server.write("go", "")
            self.assertTrue(client.makefile("rb").read().endswith(b"\r\n\r\n3"))

    def test_stopping_in_the_middle_of_a_script(self):
        with Apache(files={"endless.kiv": '<?kiv touch("begun"); for (;;) $a = array(1);'}) as server:
            client = self.enterContext(server.connect())
            client.sendall(b"GET /endless.kiv HTTP/1.0\r\n\r\n")
            wait_until((server.site / "begun").exists, "the script to begin")

    def test_the_parent_loads_the_libraries_of_the_modules_for_its_children(self):
        libraries = ["gd", "freetype", "png16", "tiff", "pq", "mariadb", "odbc"]
        with Apache() as server:
            child = server.run('<?kiv echo getmypid();').text
            for process in [server.process.pid, child]:
                maps = pathlib.Path(f"/proc/{process}/maps").read_text()
                self.assertEqual([name for name in libraries if f"/lib{name}.so" not in maps], [], process)

    def test_without_expose_kiv_nothing_names_it(self):
        with Apache("expose_kiv=0") as server:
            self.assertNotIn("Kiv", str(server.run("").headers))

    def test_a_threaded_server_refuses_to_start(self):
        with self.assertRaisesRegex(AssertionError, 'threaded MPM "event".*prefork'), Apache(mpm="event"):
            pass


if __name__ == "__main__":
    unittest.main()
