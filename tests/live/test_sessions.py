"""Sessions across the requests of real clients, friendly and hostile."""

import concurrent.futures
import email.utils
import fcntl
import os
import pathlib
import re
import time
import unittest
import urllib.parse
import zlib

from apache import ApacheTestCase, wait_until

NEW_ID = "[0-9a-f]{32}"

COUNT = """
    session_start();
    $seen = @$_SESSION["count"];
    if (isset($_GET["slowly"])) usleep(2000);
    echo $_SESSION["count"] = $seen + 1;
"""

OWN_HANDLER = """
    function path_of($id) { return session_save_path() . "/own_$id"; }
    function nothing() { return true; }
    function load($id) { return file_exists(path_of($id)) ? base64_decode(implode("", file(path_of($id)))) : false; }
    function store($id, $text) { fwrite(fopen(path_of($id), "w"), base64_encode($text)); }
    session_set_save_handler("nothing", "nothing", "load", "store", "nothing", "nothing");
"""

# The level flushes after the first write, and so within the link or the form.
PAGE = """<?kiv
    session_start();
    $html = '<a class=next href="page.kiv?a=1#top">next</a><form method=post action="count.kiv"></form>';
    echo str_repeat(" ", 4096) . substr($html, 0, $_GET["a"]);
    echo substr($html, $_GET["a"]), @++$_SESSION["count"];
"""


def cookie(identifier):
    return {"Cookie": f"KIVSESSID={identifier}"}


class Sessions(ApacheTestCase):
    INI = "session.save_path={tmp}\nsession.gc_probability=0"
    PROCESSES = 6
    FILES = {
        "count.kiv": "<?kiv " + COUNT,
        "binary.kiv": "<?kiv ini_set('session.serialize_handler', 'kiv_binary');" + COUNT,
        "own.kiv": "<?kiv " + OWN_HANDLER + COUNT,
        "page.kiv": PAGE,
        "compressed/.htaccess": "kiv_flag zlib.output_compression on\nkiv_flag session.auto_start on",
        "compressed/levels.kiv": '<?kiv foreach (ob_get_status(true) as $level) echo $level["name"], "\\n"; ?>'
                                 '<a href="next.kiv">next</a>',
    }

    def new_id(self, response):
        return re.fullmatch(f"KIVSESSID=({NEW_ID}); path=/", response.headers["Set-Cookie"])[1]

    def stored_session(self, identifier, content):
        return self.server.write(f"../tmp/sess_{identifier}", content)

    def test_a_cookie_carries_the_session_in_every_kind_of_storage(self):
        for script, prefix, stored in [("count", "sess", b"count|i:3;"), ("binary", "sess", b"\x05counti:3;"),
                                       ("own", "own", b"Y291bnR8aTozOw==")]:
            with self.subTest(script):
                first = self.server.request(f"/{script}.kiv")
                identifier = self.new_id(first)
                file = self.server.tmp / f"{prefix}_{identifier}"
                later = [self.server.request(f"/{script}.kiv", headers=cookie(identifier)) for _ in range(2)]
                self.assertEqual([response.text for response in [first, *later]], ["1", "2", "3"])
                self.assertIsNone(later[0].headers["Set-Cookie"])
                self.assertEqual(file.read_bytes(), stored)

    def test_links_and_forms_carry_the_session_wherever_the_output_is_cut(self):
        first = self.server.request("/page.kiv?a=0").text
        identifier = re.search(f"KIVSESSID=({NEW_ID})", first)[1]
        page = (f'<a class="next" href="page.kiv?a=1&KIVSESSID={identifier}#top">next</a>'
                f'<form method="post" action="count.kiv"><input type="hidden" name="KIVSESSID" value="{identifier}" />'
                "</form>")
        for cut in range(1, 90):
            self.assertEqual(self.server.request(f"/page.kiv?a={cut}&KIVSESSID={identifier}").text.strip(),
                             f"{page}{cut + 1}")
        self.assertEqual(self.server.request("/count.kiv", f"KIVSESSID={identifier}").text, "91")

    def test_links_are_rewritten_before_the_page_is_compressed(self):
        response = self.server.request("/compressed/levels.kiv", headers={"Accept-Encoding": "gzip"})
        self.assertEqual(response.headers["Content-Encoding"], "gzip")
        self.assertEqual(zlib.decompress(response.body, 31).decode(),
                         "zlib output compression\ntrans sid session\n"
                         f'<a href="next.kiv?KIVSESSID={self.new_id(response)}">next</a>')

    def test_concurrent_requests_lose_no_step(self):
        def step(_):
            return int(self.server.request("/count.kiv?slowly", headers=cookie("busy")).text)

        with concurrent.futures.ThreadPoolExecutor(self.PROCESSES) as pool:
            self.assertEqual(sorted(pool.map(step, range(150))), list(range(1, 151)))

    def test_a_request_that_waited_does_not_see_a_destroyed_session(self):
        path = self.stored_session("doomed", "count|i:7;")
        waiting = re.compile(rf"-> FLOCK .*:{path.stat().st_ino} ")
        with concurrent.futures.ThreadPoolExecutor() as pool, open(path) as file:
            fcntl.flock(file, fcntl.LOCK_EX)
            response = pool.submit(self.server.request, "/count.kiv", headers=cookie("doomed"))
            wait_until(lambda: waiting.search(pathlib.Path("/proc/locks").read_text()), "the request to wait")
            path.unlink()
        self.assertEqual(response.result().text, "1")

    def test_the_lock_ends_with_the_request_however_that_ends(self):
        for ending in ["exit;", "undefined();", "exec('sleep 2 >/dev/null 2>&1 &');",
                       "class A { function __sleep() { exit; } } $_SESSION['a'] = new A;"]:
            with self.subTest(ending):
                path = self.stored_session("ending", "")
                self.server.run("<?kiv session_start();" + ending, headers=cookie("ending"))
                with open(path) as file:
                    fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_hostile_identifiers_get_new_sessions(self):
        for identifier in ["../site/evil", "a/b", "a\0b", "a\r\nX-Evil: 1", '"><script>', "é", ""]:
            quoted = urllib.parse.quote(identifier)
            for query, headers in [(f"KIVSESSID={quoted}", {}), ("KIVSESSID[]=a", cookie(quoted))]:
                with self.subTest(query=query, headers=headers):
                    response = self.server.request(f"/count.kiv?{query}", headers=headers)
                    self.assertEqual(response.text, "1")
                    self.assertTrue((self.server.tmp / f"sess_{self.new_id(response)}").is_file())
        too_long = self.server.request("/count.kiv", headers=cookie("a" * 5000)).text
        self.assertTrue(too_long.startswith("1\nWarning: Failed to write session data (files)"), too_long)

    def test_corrupt_files_give_empty_sessions(self):
        for content in [b"count|i:4", b'count|s:2147483647:"', b"count|a:2147483647:{", b"count|R:1;",
                        b"\x05count", bytes(range(255, -1, -1))]:
            for script in ["count", "binary"]:
                with self.subTest(content=content, script=script):
                    self.stored_session("corrupt", content)
                    self.assertEqual(self.server.request(f"/{script}.kiv", headers=cookie("corrupt")).text, "1")

    def test_a_file_nested_beyond_the_stack_costs_one_request(self):
        self.stored_session("deep", "count|" + "a:1:{i:0;" * 500_000)
        first, second = (self.server.request("/count.kiv", headers=cookie("deep")).text for _ in range(2))
        self.assertEqual((first[:13], second), ("\nFatal error:", "1"))

    def test_only_regular_files_are_used(self):
        victim = self.server.write("victim.txt", "count|i:7;")
        (self.server.tmp / "sess_link").symlink_to(victim)
        os.mkfifo(self.server.tmp / "sess_fifo")
        (self.server.tmp / "sess_fifo").chmod(0o666)
        for identifier in ["link", "fifo"]:
            self.assertRegex(self.server.request("/count.kiv", headers=cookie(identifier)).text,
                             rf"^\nWarning: open\(.*/sess_{identifier}, O_RDWR\) failed: .*\n1\n")
        self.assertEqual(victim.read_text(), "count|i:7;")

    def test_a_name_or_an_identifier_cannot_split_the_response(self):
        for call in [r'session_name("a\r\nX-Evil: 1")', r'session_id("a\nX-Evil: 1")', r'session_id("a\0b")']:
            with self.subTest(call):
                response = self.server.run(f"<?kiv {call}; session_start();")
                self.assertEqual((response.status, response.headers["X-Evil"], response.headers["Set-Cookie"]),
                                 (200, None, None))
                self.assertIn("Warning: Cannot add header information", response.text)

    def test_dates_of_the_cookie_and_of_a_public_page(self):
        def seconds(date):
            return email.utils.parsedate_to_datetime(date).timestamp()

        before = int(time.time())
        headers = self.server.run("""<?kiv
            setcookie("own", "1"); session_set_cookie_params(500); session_cache_limiter("public");
            session_start(); header("Location: /elsewhere");""").headers
        window = range(before, int(time.time()) + 1)
        own, session = headers.get_all("Set-Cookie")
        self.assertEqual((own, headers["Cache-Control"]), ("own=1", "public, max-age=10800"))
        self.assertIn(seconds(re.fullmatch(f"KIVSESSID={NEW_ID}; expires=(.*); path=/", session)[1]) - 500, window)
        self.assertIn(seconds(headers["Expires"]) - 10800, window)


class SharedHost(ApacheTestCase):
    """Sites kept apart by open_basedir or by safe mode, and kiv.ini's folder for sessions in neither."""

    INI = "session.save_path={tmp}"
    CONF = """
        <Directory {site}/confined>
            kiv_admin_value open_basedir {site}/confined/
        </Directory>
        <Directory {site}/safe>
            kiv_admin_flag safe_mode On
        </Directory>
    """
    REPORTER = """<?kiv ob_start();
        function report($level, $message) { echo $message, "|"; } set_error_handler("report");
        function show($value) { echo var_export($value, true), "|"; }"""

    def run_reported(self, code, folder):
        return self.server.run(self.REPORTER + code, folder=folder).text

    def test_a_confined_script_cannot_reach_another_sites_sessions(self):
        other = self.server.root / "other"
        other.mkdir(mode=0o777)
        theirs = [other / "sess_theirid", other / "sess_old"]
        for path in theirs:
            path.write_text('secret|s:3:"yes";')
            path.chmod(0o666)
        refusal = "open_basedir restriction in effect. File is in wrong directory"
        for call, answer in [(f'session_save_path("{other}")', f"'{self.server.tmp}'"),
                             (f'ini_set("session.save_path", "1;{other}")', "false"),
                             ('ini_set("session.save_path", "../../other")', "false")]:
            with self.subTest(call):
                code = f"""ini_set("session.gc_probability", 100); ini_set("session.gc_maxlifetime", -1000);
                    show({call}); session_id("theirid"); session_start();
                    $_SESSION["planted"] = 1; echo count($_SESSION);"""
                self.assertEqual(self.run_reported(code, "confined"), f"{refusal}|{answer}|1")
                self.assertEqual((self.server.tmp / "sess_theirid").read_text(), "planted|i:1;")
                for path in theirs:
                    self.assertEqual(path.read_text(), 'secret|s:3:"yes";')

    def test_kiv_ini_s_folder_is_trusted_and_a_script_may_use_its_own(self):
        self.server.write("confined/sessions/empty", "")
        code = """show(ini_set("session.save_path", ini_get("session.save_path"))); show(session_save_path("sessions"));
                  session_id("mine"); session_start(); $_SESSION["a"] = 1;"""
        self.assertEqual(self.run_reported(code, "confined"), f"'{self.server.tmp}'|'{self.server.tmp}'|")
        self.assertEqual((self.server.site / "confined/sessions/sess_mine").read_text(), "a|i:1;")

    def test_in_safe_mode_a_script_names_only_its_owners_folders_and_files(self):
        self.server.write("safe/sessions/empty", "")
        refusal = (f"SAFE MODE Restriction in effect.  The script whose uid is {self.server.site.stat().st_uid} is "
                   "not allowed to access %s owned by uid 0")
        code = """show(session_save_path("/etc")); show(ini_set("session.entropy_file", "/etc/passwd"));
                  show(session_save_path("sessions")); show(session_save_path());"""
        self.assertEqual(self.run_reported(code, "safe"),
                         f"{refusal % '/etc'}|'{self.server.tmp}'|{refusal % '/etc/passwd'}|false|"
                         f"'{self.server.tmp}'|'sessions'|")

if __name__ == "__main__":
    unittest.main()
