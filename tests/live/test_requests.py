"""What scripts see of a request, and what clients see of a response."""

import base64
import contextlib
import http.client
import io
import os
import unittest
import zlib

from apache import PATIENCE, ApacheTestCase, Response, wait_until


def basic(credentials, scheme="Basic"):
    return {"Authorization": f"{scheme} {base64.b64encode(credentials.encode()).decode()}"}


class Variables(ApacheTestCase):
    MODULES = ["auth_basic", "authn_core", "authn_file", "authz_user"]
    CONF = """
        CustomLog {tmp}/users.log "%U %u"
        <Directory {site}/members>
            AuthType Basic
            AuthName members
            AuthUserFile {site}/users
            Require valid-user
        </Directory>
    """
    FILES = {"users": "ann:{SHA}5en6G6MezRroT3XKqkdPOmY/BfQ=\n"}  # "secret"

    def test_query_form_and_cookies(self):
        script = '<?kiv echo $_GET["q"][0], "|", $_POST["p"], "|", $_COOKIE["c"], "|", count($_REQUEST);'
        response = self.server.run(script, "?q[]=it%27s", body="p=a+b%26", headers={"Cookie": "b=1; c=x%3By"})
        self.assertEqual(response.text, "it\\'s|a b&|x;y|4")

    def test_a_form_longer_than_any_buffer(self):
        response = self.server.run('<?kiv echo strlen($_POST["a"]), $_POST["b"];', body="a=" + "x" * 300000 + "&b=!")
        self.assertEqual(response.text, "300000!")

    def test_server_variables(self):
        script = """<?kiv foreach (array("REQUEST_METHOD", "HTTP_X_TEST", "PATH_TRANSLATED", "KIV_SELF") as $name)
                        echo $_SERVER[$name], " ";
                    echo getenv("HTTP_X_TEST"), " ", KIV_SAPI, " ", getcwd();"""
        path = self.server.write("folder/vars.kiv", script)
        response = self.server.request("/folder/vars.kiv?x", headers={"X-Test": "yes"})
        self.assertEqual(response.text, f"GET yes {path} /folder/vars.kiv yes apache {path.parent}")
        self.assertIn(f"{self.server.site}/more /folder/vars.kiv/more", self.server.request("/folder/vars.kiv/more").text)

    def test_a_server_array_that_waits_holds_what_the_request_began_with(self):
        self.server.write("waits/.htaccess", "kiv_flag register_argc_argv Off\n")
        script = """<?kiv apache_setenv("KIV_LATE", "set"); putenv("TZ=Late"); $s = "_SERVER"; $e = "_ENV";
            echo isset(${$s}["KIV_LATE"]) ? "late" : "start", " ", ${$e}["TZ"], " ", getenv("KIV_LATE");"""
        self.assertEqual(self.server.run(script, folder="waits").text, "start UTC set")
        # Apache's PATH comes from the environment.
        script = '<?kiv putenv("PATH=/late"); $s = "_SERVER"; echo ${$s}["PATH"] == "/late" ? "late" : "start";'
        self.assertEqual(self.server.run(script, folder="waits").text, "start")

    def test_basic_credentials(self):
        script = """<?kiv echo @var_export($_SERVER["KIV_AUTH_USER"], true), @var_export($_SERVER["KIV_AUTH_PW"], true),
                        @var_export($_SERVER["REMOTE_USER"], true);"""
        for headers, expected in [
            (basic("ann:a:b"), "'ann''a:b'NULL"),
            (basic("ann", "bASIC"), "'ann'NULLNULL"),
            (basic("ann:secret", "Bearer"), "NULLNULLNULL"),
            ({}, "NULLNULLNULL"),
        ]:
            with self.subTest(headers):
                self.assertEqual(self.server.run(script, headers=headers).text, expected)
        self.assertEqual(self.server.run(script, folder="members", headers=basic("ann:wrong")).status, 401)
        self.assertEqual(
            self.server.run(script, folder="members", headers=basic("ann:secret")).text, "'ann''secret''ann'"
        )

    def test_the_user_reaches_the_access_log(self):
        self.server.write("logged.kiv", "")
        self.server.request("/logged.kiv", headers=basic("bob:x"))
        self.server.request("/logged.kiv")  # the one process has logged the first by now
        self.assertIn("/logged.kiv bob\n", (self.server.tmp / "users.log").read_text())


class ApacheVariables(ApacheTestCase):
    """Apache's own variables of a request, which a page that never reads them still leaves to the log and filters."""

    MODULES = ["env", "headers"]
    CONF = """
        LogFormat "%U %{SCRIPT_NAME}e %{QUERY_STRING}e %{HTTP_COOKIE}e" variables
        CustomLog {tmp}/variables.log variables
        <Directory {site}/headers>
            Header set X-Script "%{SCRIPT_NAME}e"
        </Directory>
        <Directory {site}/configured>
            SetEnv HTTP_COOKIE c=configured
        </Directory>
    """

    def test_the_access_log_and_a_filter_see_them(self):
        pages = {"quiet.kiv": "", "short.kiv": "short", "long.kiv": '<?kiv echo str_repeat("x", 20000);'}
        for name, script in pages.items():
            self.server.write(name, script)
            self.server.write(f"headers/{name}", script)
        for name in pages:
            self.server.request(f"/{name}?q=1", headers={"Cookie": "c=1"})
            with self.subTest(name):
                self.assertEqual(self.server.request(f"/headers/{name}").headers["X-Script"], f"/headers/{name}")
        self.server.request("/quiet.kiv")  # the one process has logged the others by now
        log = (self.server.tmp / "variables.log").read_text()
        for name in pages:
            self.assertIn(f"/{name} /{name} q=1 c=1\n", log)

    def test_the_cookie_comes_from_the_header_before_the_configuration(self):
        script = '<?kiv echo $_COOKIE["c"], " ", $_SERVER["HTTP_COOKIE"];'
        for folder, headers, expected in [
            ("", {"Cookie": "c=sent"}, "sent c=sent"),
            ("configured", {"Cookie": "c=sent"}, "sent c=sent"),
            ("configured", {}, "configured c=configured"),
        ]:
            with self.subTest(folder=folder, headers=headers):
                self.assertEqual(self.server.run(script, folder=folder, headers=headers).text, expected)


class Responses(ApacheTestCase):
    def test_default_headers(self):
        headers = self.server.run("").headers
        self.assertEqual((headers["Content-Type"], headers["X-Powered-By"]), ("text/html", "Kiv/4.2.3"))
        self.assertTrue(headers["Server"].endswith(" Kiv/4.2.3"))
        self.assertIsNone(headers["Last-Modified"])

    def test_cookies_accumulate_and_other_headers_replace(self):
        response = self.server.run("""<?kiv
            header("Set-Cookie: a=1"); header("set-cookie: b=2");
            header("X-One: 1"); header("X-One:   2", false); header("no colon");
            header("Content-Type: text/plain"); header("Location: /elsewhere");""")
        self.assertEqual((response.status, response.body), (302, b""))
        self.assertEqual(response.headers.get_all("Set-Cookie"), ["a=1", "b=2"])
        self.assertEqual(response.headers.get_all("X-One"), ["2"])
        self.assertEqual(response.headers["Content-Type"], "text/plain")

    def test_an_error_status_keeps_the_scripts_page_and_cookies(self):
        response = self.server.run('<?kiv setcookie("a", "1"); header("HTTP/1.0 404 Whatever"); echo "mine";')
        self.assertEqual((response.status, response.text, response.headers["Set-Cookie"]), (404, "mine", "a=1"))

    def test_a_header_cannot_split_the_response(self):
        response = self.server.run('<?kiv @header("X-A: 1\\r\\nX-B: 2"); @header("Bad Name: 1"); echo "ok";')
        self.assertEqual((response.status, response.text, response.headers["X-B"]), (200, "ok", None))

    def test_an_early_flush_does_not_send_the_headers(self):
        response = self.server.run('<?kiv flush(); header("X-Late: 1"); echo "a"; @header("X-Too-Late: 1");')
        self.assertEqual((response.headers["X-Late"], response.headers["X-Too-Late"]), ("1", None))

    def test_flushed_output_arrives_while_the_script_runs(self):
        self.server.write("waits.kiv", '<?kiv echo "first"; flush(); while (!@fopen("go", "r")) usleep(10000);')
        with self.server.connect() as client:
            client.sendall(b"GET /waits.kiv HTTP/1.0\r\n\r\n")
            received = b""
            while not received.endswith(b"first"):
                received += client.recv(1000) or self.fail(received)
            self.server.write("go", "")

    def test_unflushed_output_leaves_when_the_servers_buffer_fills(self):
        # Apache keeps small writes until one no longer fits in its 8000 bytes, and then passes that one on
        # with them; its connection then sends anything over 4096 bytes. A virtual() passes what is held
        # before the sub-request's own output.
        self.server.write("part.txt", "<virtual>")
        letters = "".join(chr(65 + i % 26) * 100 for i in range(81))
        for script, body, early in [
                ('for ($i = 0; $i < 81; ++$i) echo str_repeat(chr(65 + $i % 26), 100);', letters, 8100),
                ('echo str_repeat("a", 7999); echo "bc";', "a" * 7999 + "bc", 8001),
                ('echo str_repeat("a", 7000); echo "b";', "a" * 7000 + "b", 0),
                ('echo str_repeat("a", 9000);', "a" * 9000, 9000),
                ('echo str_repeat("a", 5000); virtual("/part.txt");', "a" * 5000 + "<virtual>", 5009)]:
            with self.subTest(script=script), self.server.connect() as client:
                self.server.write("fills.kiv", f'<?kiv {script} touch("waits"); while (!@fopen("go", "r")) usleep(10000);')
                client.sendall(b"GET /fills.kiv HTTP/1.0\r\n\r\n")
                wait_until(lambda: (self.server.site / "waits").exists(), "the script to wait")
                received = b""
                client.settimeout(0.3)
                with contextlib.suppress(TimeoutError):
                    while chunk := client.recv(65536):
                        received += chunk
                self.assertEqual(len(received.partition(b"\r\n\r\n")[2]), early)
                self.server.write("go", "")
                client.settimeout(PATIENCE)
                while chunk := client.recv(65536):
                    received += chunk
                self.assertEqual(received.partition(b"\r\n\r\n")[2].decode(), body)
                (self.server.site / "go").unlink()
                (self.server.site / "waits").unlink()

    def test_head_ends_the_script_at_its_first_byte(self):
        self.server.write("head.kiv", '<?kiv header("X-Seen: 1"); echo "body"; touch("after-output");')
        with self.server.connect() as client:
            client.sendall(b"HEAD /head.kiv HTTP/1.0\r\n\r\n")
            answer = client.makefile("rb").read()
        self.assertRegex(answer, rb"(?s)^HTTP/1.1 200 .*X-Seen: 1.*\r\n\r\n$")
        self.assertFalse((self.server.site / "after-output").exists())

    def test_a_range_does_not_cut_the_output(self):
        response = self.server.run("0123456789", headers={"Range": "bytes=2-4"})
        self.assertEqual((response.status, response.text), (200, "0123456789"))

    def test_what_the_handler_leaves_to_apache(self):
        self.assertEqual(self.server.request("/missing.kiv").status, 404)
        options = self.server.run("ran", method="OPTIONS")
        self.assertEqual((options.status, options.body), (200, b""))
        self.assertEqual(self.server.run("ran", body="0\r\n\r\n", headers={"Transfer-Encoding": "chunked"}).status, 411)


class Received(io.BytesIO):
    """What a connection brought, for a client to read one response after another."""

    def makefile(self, mode):
        return self

    def close(self):
        pass


# Were it sent after a body that the client thinks has ended, it would be taken for the next response.
FORGED = r'"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged"'


class Framing(ApacheTestCase):
    """Each response carries as many body bytes as its headers announce, whatever the script sends."""

    CONF = """
        ErrorDocument 404 /next.kiv
        <Directory {site}/deflated>
            SetOutputFilter DEFLATE
        </Directory>
    """
    MODULES = ["deflate"]
    FILES = {"next.kiv": '<?kiv echo "next";', "ten.txt": "0123456789"}

    def exchange(self, path, method="GET", headers=""):
        """Sends a request and then one for next.kiv on the same connection, and reads the responses as a
        client would: a response whose body broke off is the last, with None after its body."""
        requests = f"{method} {path} HTTP/1.1\r\nHost: a\r\n{headers}\r\nGET /next.kiv HTTP/1.1\r\nHost: a\r\n"
        with self.server.connect() as client:
            client.sendall(requests.encode() + b"Connection: close\r\n\r\n")
            received = Received(b"".join(iter(lambda: client.recv(65536), b"")))
        responses = []
        for expected_method in method, "GET":
            if received.tell() == len(received.getbuffer()):
                break
            response = http.client.HTTPResponse(received, method=expected_method)
            response.begin()
            try:
                responses.append(Response(response.status, response.headers, response.read()))
            except http.client.IncompleteRead as cut:
                responses.append(Response(response.status, response.headers, cut.partial))
                responses.append(None)
                break
        return responses

    def run_then_next(self, script, **options):
        path = self.server.write(f"{self.id().rpartition('.')[2]}.kiv", script).relative_to(self.server.site)
        return self.exchange(f"/{path}", **options)

    def assert_next_is_real(self, responses):
        self.assertEqual((responses[-1].status, responses[-1].body), (200, b"next"))

    def test_the_body_is_cut_at_the_scripts_length(self):
        for script, body in [(f'echo "abcde"; flush(); echo {FORGED};', b"abcde"),
                             (f'echo "abcde", {FORGED};', b"abcde"),
                             (f'echo "ab"; virtual("/ten.txt"); echo {FORGED};', b"ab012")]:
            with self.subTest(script):
                responses = self.run_then_next(f'<?kiv header("Content-Length: 5"); {script}')
                self.assertEqual((len(responses), responses[0].headers["Content-Length"], responses[0].body),
                                 (2, "5", body))
                self.assert_next_is_real(responses)

    def test_a_short_body_is_given_its_length_or_ends_the_connection(self):
        responses = self.run_then_next('<?kiv header("Content-Length: 50"); echo "abc";')
        self.assertEqual((responses[0].headers["Content-Length"], responses[0].body), ("3", b"abc"))
        self.assert_next_is_real(responses)
        responses = self.run_then_next('<?kiv header("Content-Length: 50"); echo "abc"; flush(); echo "d";')
        self.assertEqual([response and response.body for response in responses], [b"abcd", None])

    def test_a_body_that_apache_would_still_hold_leaves_with_the_end_and_its_length(self):
        self.server.write("short.kiv", '<?kiv echo "ab"; echo "c";')
        self.server.write("held.kiv", '<?kiv ob_start(); echo str_repeat("a", 7999);')
        self.server.write("deflated/short.kiv", '<?kiv echo str_repeat("abc", 100);')
        for path, headers, status, body in [("/short.kiv", "", 200, b"abc"),
                                            ("/held.kiv", "", 200, b"a" * 7999),
                                            ("/missing", "", 404, b"next"),
                                            ("/deflated/short.kiv", "Accept-Encoding: gzip\r\n", 200, b"abc" * 100)]:
            with self.subTest(path):
                responses = self.exchange(path, headers=headers)
                first = responses[0]
                self.assertEqual((first.status, first.headers["Transfer-Encoding"], first.headers["Content-Length"]),
                                 (status, None, str(len(first.body))))
                self.assertEqual(zlib.decompress(first.body, 31) if headers else first.body, body)
                self.assert_next_is_real(responses)

    def test_apache_chunks_the_body_whatever_the_script_claims(self):
        responses = self.run_then_next(f'<?kiv header("Transfer-Encoding: chunked"); echo "3"; flush(); '
                                       rf'echo "\r\nabc\r\n0\r\n\r\n", {FORGED};')
        self.assertEqual(responses[0].headers["Transfer-Encoding"], "chunked")
        self.assertTrue(responses[0].body.startswith(b"3\r\nabc\r\n0\r\n\r\nHTTP/1.1 200"))
        self.assert_next_is_real(responses)

    def test_an_informational_status_is_refused(self):
        responses = self.run_then_next(f'<?kiv header("HTTP/1.1 101 Switching Protocols"); echo {FORGED};')
        self.assertEqual(responses[0].status, 200)
        self.assertIn(b"Cannot add header information - status 101 is informational", responses[0].body)
        self.assert_next_is_real(responses)

    def test_responses_without_a_body_keep_the_connection(self):
        for method, status in ("HEAD", 200), ("GET", 204), ("GET", 304):
            with self.subTest(method=method, status=status):
                responses = self.run_then_next(f'<?kiv header("HTTP/1.1 {status}"); header("Content-Length: 5"); '
                                               f'echo "abc"; flush(); echo {FORGED};', method=method)
                self.assertEqual((responses[0].status, responses[0].body, len(responses)), (status, b"", 2))
                self.assert_next_is_real(responses)
                if method == "HEAD":
                    self.assertEqual(responses[0].headers["Content-Length"], "5")

    def test_a_filter_that_changes_the_body_drops_the_length(self):
        script = '<?kiv header("Content-Length: 5"); echo str_repeat("abc", 100); flush(); echo "d";'
        path = self.server.write("deflated/page.kiv", script).relative_to(self.server.site)
        responses = self.exchange(f"/{path}", headers="Accept-Encoding: gzip\r\n")
        self.assertEqual(zlib.decompress(responses[0].body, 31), b"abc" * 100 + b"d")
        self.assert_next_is_real(responses)


class Handlers(ApacheTestCase):
    SCRIPT = "<?kiv echo 6 * 7; ?>"
    CONF = """
        <Directory {site}/confined>
            kiv_admin_value open_basedir /nowhere/
        </Directory>
    """

    def test_source_is_highlighted(self):
        self.server.write("colours/.htaccess", "kiv_value highlight.keyword teal")
        self.server.write("colours/a.kivs", self.SCRIPT)
        response = self.server.request("/colours/a.kivs")
        self.assertEqual(response.headers["Content-Type"], "text/html")
        self.assertRegex(response.text, '&lt;\\?kiv.*<font color="teal">echo')
        self.assertEqual(self.server.request("/colours/a.kivs", method="HEAD").status, 200)

    def test_source_that_cannot_be_opened(self):
        for name, mode in [("unreadable.kivs", 0), ("confined/a.kivs", 0o644)]:
            path = self.server.write(name, self.SCRIPT, mode)
            response = self.server.request(f"/{name}")
            self.assertEqual(response.status, 404)
            self.assertIn(f"Failed opening '{path}' for highlighting", response.text)

    def test_html_runs_only_when_executable_and_under_xbithack(self):
        self.server.write("hack/.htaccess", "kiv_flag xbithack On")
        for name, mode, expected in [
            ("hack/a.html", 0o744, "42"),
            ("hack/b.html", 0o655, self.SCRIPT),
            ("c.html", 0o755, self.SCRIPT),
        ]:
            self.server.write(name, self.SCRIPT, mode)
            self.assertEqual(self.server.request(f"/{name}").text, expected, name)

    def test_with_the_engine_off_the_file_is_sent(self):
        self.server.write("off/.htaccess", "kiv_flag engine Off\nkiv_value default_mimetype text/plain")
        response = self.server.run(self.SCRIPT, folder="off")
        self.assertEqual((response.text, response.headers["Content-Type"]), (self.SCRIPT, "text/plain"))
        self.assertEqual(self.server.run(self.SCRIPT).text, "42")

    def test_last_modified(self):
        self.server.write("dated/.htaccess", "kiv_flag last_modified On")
        os.utime(self.server.write("dated/a.kiv", self.SCRIPT), (0, 1000000000))
        headers = self.server.request("/dated/a.kiv").headers
        self.assertEqual(headers["Last-Modified"], "Sun, 09 Sep 2001 01:46:40 GMT")
        self.assertIsNotNone(headers["ETag"])


class TheScriptsFolder(ApacheTestCase):
    """A script finds relative names from its own folder, however late it names the first one."""

    MODULES = ["ext_filter"]
    CONF = """
        ExtFilterDefine where mode=output cmd="/bin/sh -c 'cat >/dev/null; pwd'"
        <Directory {site}/filtered>
            SetOutputFilter where
        </Directory>
    """
    # Each error goes to a file in the folder of the script that makes it.
    INI = "log_errors=On\ndisplay_errors=Off\nerror_log=errors.log\n"
    FILES = {"here/part.inc": '<?kiv echo "part";'}
    # Work that names no file comes first.
    PREFIX = '<?kiv $a = array_map("strtoupper", explode(",", "a,b")); printf("%s ", implode("", $a)); '

    def test_a_name_after_work_that_names_none(self):
        folder = self.server.site / "here"
        folder.chmod(0o777)
        (folder / "sub").mkdir()
        for code, expected in [
            ("echo getcwd();", f"AB {folder}"),
            ('include "./part.inc";', "AB part"),
            ('echo implode(",", array_map("file_exists", array("part.inc", "nowhere")));', "AB 1,"),
            ('echo call_user_func("realpath", "part.inc");', f"AB {folder}/part.inc"),
            ('chdir("sub"); echo getcwd();', f"AB {folder}/sub"),
            ('echo `pwd`;', f"AB {folder}\n"),
            ('error_reporting(E_ALL); echo $nothing;', "AB "),
        ]:
            with self.subTest(code):
                self.assertEqual(self.server.run(self.PREFIX + code, folder="here").text, expected)
        self.assertIn("Undefined variable:  nothing", (folder / "errors.log").read_text())

    def test_a_program_that_a_filter_starts(self):
        response = self.server.run(self.PREFIX + 'echo str_repeat("x", 20000);', folder="filtered")
        self.assertEqual(response.text, f"{self.server.site}/filtered\n")


class Errors(ApacheTestCase):
    INI = "html_errors=1"

    def test_display(self):
        path = self.server.write("fails.kiv", "before<?kiv nothing();")
        response = self.server.request("/fails.kiv")
        self.assertEqual(response.status, 200)
        self.assertRegex(response.text, f"(?s)^before.*<b>Fatal error</b>.*nothing\\(\\) in <b>{path}</b> on line <b>1</b>")

    def test_logging_to_the_server_or_to_a_file(self):
        self.server.write("quiet/.htaccess", "kiv_flag display_errors Off\nkiv_flag log_errors On")
        script = '<?kiv trigger_error("100%s one"); ini_set("error_log", "own.log"); trigger_error("two");'
        self.assertEqual(self.server.run(script, folder="quiet").text, "")
        self.assertRegex(self.server.log(), r"\[kiv4:error\].*Notice: +100%s one in ")
        self.assertNotIn("two in", self.server.log())
        self.assertRegex((self.server.site / "quiet/own.log").read_text(), r"^\[.*\] .*Notice: +two in ")


if __name__ == "__main__":
    unittest.main()
