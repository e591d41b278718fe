"""Opening http URLs, from Apache and from peers that misbehave."""

import unittest

from apache import Apache, ApacheTestCase
from peers import PeerTest, wait_for_hang_up

LINES = 'function lines($lines) { echo implode("|", $lines), " "; }'
BIG = bytes(range(256)) * 4000


class ApacheTest(ApacheTestCase, PeerTest):
    FILES = {
        "lines.txt": 'one\n2,"t,wo"\n<b>three</b>\n4 four\nend',
        "big.bin": BIG,
        "meta.html": '<meta name="author" content="Ann"></head><meta name="late" content="x">',
        "code.txt": "<?kiv function twice($n) { return 2 * $n; } return $given + 1;" + " " * 20000 + "?>",
        "folder/index.html": "index",
        "echo.kiv": "<?kiv echo $_SERVER['REQUEST_URI'], ' ', $_SERVER['HTTP_USER_AGENT'];",
    }

    def run_with_site(self, script, **options):
        site = self.server.url("")
        return self.run_scripts(f'{LINES} $site = "{site}"; {script}', **options).replace(site, "SITE")

    def test_the_stream_functions_read_the_body(self):
        output = self.run_with_site("""
            $f = fopen("$site/lines.txt", "r");
            show(get_resource_type($f), fgets($f)); lines(fgetcsv($f, 99)); show(fgetss($f, 99));
            lines(fscanf($f, "%d %s")); show(fgetc($f), feof($f), fread($f, 99), feof($f), fclose($f));
            $f = fopen("$site/lines.txt", "w"); fread($f, 33); show(fpassthru($f));""")
        self.assertEqual(output, "'socket' 'one\n' 2|t,wo 'three\n' 4|four 'e' false 'nd' true true end3")

    def test_functions_that_take_a_name_take_a_url(self):
        output = self.run_with_site("""
            lines(file("$site/lines.txt")); lines(get_meta_tags("$site/meta.html"));
            $given = 20; $result = include "$site/code.txt"; show(twice($result));
            show(readfile("$site/echo.kiv?a=b#fragment"));""")
        self.assertEqual(output, 'one\n|2,"t,wo"\n|<b>three</b>\n|4 four\n|end Ann 42 /echo.kiv?a=b Kiv/4.2.323')

    def test_a_large_body_arrives_unchanged(self):
        output = self.run_with_site('show(readfile("$site/big.bin"));')
        self.assertTrue(output == BIG.decode("latin-1") + str(len(BIG)))

    def test_a_redirect_is_followed_and_both_heads_are_kept(self):
        output = self.run_with_site("""
            readfile("$site/folder"); $gap = array_search("", $http_response_header);
            show($http_response_header[0], $http_response_header[$gap + 1]);""")
        self.assertEqual(output, "index'HTTP/1.1 301 Moved Permanently' 'HTTP/1.1 200 OK'")

    def test_a_missing_page_fails_each_function_in_its_own_words(self):
        output = self.run_with_site("""
            show(fopen("$site/none", "r"), $http_response_header[0], file("$site/none"));
            show(include "$site/none");""", settings=["include_path=."])
        self.assertEqual(output, """[fopen("SITE/none", "r") - No such file or directory]"""
                         """[file("SITE/none") - No such file or directory]false 'HTTP/1.1 404 Not Found' false """
                         """[Failed opening 'SITE/none' for inclusion (include_path='.')]false""")

    def test_the_header_lines_go_to_the_callers_scope_and_through_a_reference(self):
        output = self.run_with_site("""
            function local($url) { $http_response_header = 1; file($url); return $http_response_header[0]; }
            function shared($url, &$http_response_header) { file($url); }
            show(local("$site/lines.txt"), isset($http_response_header));
            shared("$site/lines.txt", $lines); show($lines[0]);
            $http_response_header = $copy = "old"; file("$site/lines.txt"); show($copy);""")
        self.assertEqual(output, "'HTTP/1.1 200 OK' false 'HTTP/1.1 200 OK' 'old'")

    def test_safe_mode_leaves_a_url_to_its_opener(self):
        output = self.run_with_site('show(strip_tags(highlight_file("$site/folder/", true)));', settings=["safe_mode=1"])
        self.assertEqual(output, "'\nindex\n'")

    def test_no_url_is_opened_when_that_is_switched_off(self):
        output = self.run_with_site('show(file("$site/lines.txt"));', settings=["allow_url_fopen=0"])
        self.assertEqual(output, '[file("SITE/lines.txt") - No such file or directory]false')


class ScriptedPeerTest(PeerTest):
    def serve_http(self, respond):
        """`respond` turns a request's target into the response. The requests collect in `self.requests`."""
        self.requests = []

        def talk(peer):
            request = b""
            while not request.endswith(b"\r\n\r\n") and (more := peer.recv(65536)):
                request += more
            self.requests.append(request.decode())
            peer.sendall(respond(request.decode().split(" ")[1]).encode("latin-1"))

        return f"127.0.0.1:{self.serve(talk)}"

    def test_the_request_is_exact_and_never_cut(self):
        host = self.serve_http(lambda target: "HTTP/1.0 200 OK\r\n\r\n")
        self.run_scripts(f"""file("http://{host}"); file("http://ann@{host}?"); file("http://a+b:%40@{host}/p?q#f");
                             file("http://{host}/" . str_repeat("x", 9000));""", settings=['from="me@here"'])
        rest = f"From: me@here\r\nHost: {host}\r\nUser-Agent: Kiv/4.2.3\r\n\r\n"
        self.assertEqual(self.requests, [
            f"GET / HTTP/1.0\r\n{rest}", f"GET /? HTTP/1.0\r\n{rest}",
            f"GET /p?q HTTP/1.0\r\nAuthorization: Basic YSBiOkA=\r\n{rest}", f"GET /{'x' * 9000} HTTP/1.0\r\n{rest}"])

    def test_heads_of_every_shape(self):
        long = "x" * 20000
        cases = [  # the response, its header lines, and the body if it is opened
            ("", "", None),
            ("HTTP/1.0 200\r\n\r\nbody", "HTTP/1.0 200", None),
            ("HTTP/1.0 206 Part\r\n\r\nbody", "HTTP/1.0 206 Part", None),
            ("\x01\xff\n\0", "\x01\xff|\0", None),
            ("HTTP/1.0 200 OK\nA: 1\rlost\nLocation: /x\n\n\nbody", "HTTP/1.0 200 OK|A: 1|Location: /x", "\nbody"),
            ("HTTP/1.0 200 OK\r\nCut: sh", "HTTP/1.0 200 OK|Cut: sh", ""),
            ("HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\ncut", "HTTP/1.0 200 OK|Content-Length: 99", "cut"),
            (f"HTTP/1.0 200 {long}\r\n{long[:254]}\r\n{long[:8191]}\r\n{long}\r\n\r\nbody",
             f"HTTP/1.0 200 {long}|{long[:254]}|{long[:8191]}|{long}", "body"),
        ]
        host = self.serve_http(lambda target: cases[int(target[1:])][0])
        for number, (response, lines, body) in enumerate(cases):
            with self.subTest(response[:40]):
                output = self.run_scripts(f"""{LINES} $f = fopen("http://{host}/{number}", "r");
                                              lines($http_response_header); if ($f) fpassthru($f); echo ".";""")
                warning = f'[fopen("http://{host}/{number}", "r") - Input/output error]' if body is None else ""
                self.assertEqual(output, f"{warning}{lines} {body or ''}.")

    def test_where_a_redirect_leads(self):
        heads = []
        host = self.serve_http(lambda target: heads.pop() if heads else f"HTTP/1.0 200 OK\r\n\r\n{target}")
        far = "/" + "x" * 600
        for start, locations, end in [
            ("/dir/page.html?a/b", "location: next.html", "/dir/next.html"),
            ("/page.html", "Location: next?u=https://x", "/next?u=https://x"),
            ("", "Location: next.html", "/next.html"),
            ("/dir/page", f"Location: /first\r\nLocation: {far}", far),
            ("/dir/page", f"Location: HTTP://{host}/other", "/other"),
            ("/", f"Location: https://{host}/", None),
            ("/", "Location: file:/etc/passwd", None),
            ("/", "Location: kiv://stdin", None),
            ("/", "Location:/no-blank", None),
        ]:
            with self.subTest(locations):
                heads.append(f"HTTP/1.0 500 Any\r\n{locations}\r\n\r\n")
                output = self.run_scripts(f'readfile("http://{host}{start}");')
                self.assertEqual(output, end or f'[readfile("http://{host}/") - Input/output error]')

    def test_an_error_in_included_code_does_not_show_the_password(self):
        host = self.serve_http(lambda target: "HTTP/1.0 200 OK\r\n\r\n<?kiv echo $unset;")
        output = self.run_scripts(f'restore_error_handler(); include "http://ann:secret@{host}/a";')
        self.assertEqual(output, f"\nNotice: Undefined variable:  unset in http://...@{host}/a on line 1")

    def test_a_redirect_loop_ends(self):
        host = self.serve_http(lambda target: "HTTP/1.0 302 Again\r\nLocation: /\r\n\r\n")
        output = self.run_scripts(f'show(file("http://ann:secret@{host}/"), count($http_response_header));')
        self.assertEqual(output, f'[file("http://...@{host}/") - Input/output error]false {21 * 2 + 20}')
        self.assertEqual(["Authorization" in request for request in self.requests], [True] + [False] * 20)

    def test_a_redirect_that_cannot_be_followed_leaves_only_its_own_head(self):
        port = self.refusing_port()
        targets = {"/refused": f"http://127.0.0.1:{port}/", "/nul": "/a\0b"}
        host = self.serve_http(lambda target: f"HTTP/1.0 302 Go\r\nLocation: {targets[target]}\r\n\r\n")
        output = self.run_scripts(f"""
            foreach (array("refused", "nul") as $page) show(file("http://{host}/$page"), count($http_response_header));""")
        self.assertEqual(output, f'[kiv_hostconnect: connect failed][file("http://{host}/refused") - Connection refused]'
                         f"false 2 [Invalid URL specified, http://{host}/a]false 2")

    def test_a_refused_connection_sets_no_header_lines(self):
        url = f"http://127.0.0.1:{self.refusing_port()}/"
        self.assertEqual(self.run_scripts(f'show(file("{url}"), isset($http_response_header));'),
                         f'[kiv_hostconnect: connect failed][file("{url}") - Connection refused]false false')

    def test_the_servers_timeout_ends_a_wait_and_half_a_script_never_runs(self):
        def stalls_after(start):
            return self.serve(lambda peer: (peer.sendall(start), wait_for_hang_up(peer)))

        with Apache(conf="Timeout 1") as server:
            for start in [b"HTTP/1.0 200 OK\r\nA: ", b"HTTP/1.0 200 OK\r\n\r\n<?kiv echo 'half';"]:
                with self.subTest(start):
                    script = f'<?kiv echo "waits"; flush(); include "http://127.0.0.1:{stalls_after(start)}/";'
                    self.assertEqual(server.run(script).text, "waits")
            self.assertEqual(server.run("<?kiv echo 'alive';").text, "alive")


if __name__ == "__main__":
    unittest.main()
