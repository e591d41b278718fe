"""Opening ftp URLs, from a real server and from peers that misbehave."""

import random
import time
import unittest

from apache import Apache
from peers import PeerTest, ScriptedFtp, receives, sends, transfers, wait_for_hang_up


class RealServerTest(PeerTest):
    def setUp(self):
        super().setUp()
        self.host = f"127.0.0.1:{self.serve_files_by_ftp()}"

    def run_with_server(self, script):
        start = f'$anybody = "ftp://{self.host}"; $ann = "ftp://ann:p%40ss+@{self.host}";'
        return self.run_scripts(start + script).replace(self.host, "HOST")

    def test_files_are_read_by_every_means(self):
        (self.remote / "a.txt").write_bytes(b'<meta name="a" content="b">\r\n<?kiv return 7;')
        output = self.run_with_server("""
            $f = fopen("$anybody/a.txt", "r"); show(get_resource_type($f), fgets($f), fread($f, 99), feof($f));
            show(count(file("$ann/a.txt")), join("", get_meta_tags("$ann/a.txt")));
            show(include "$anybody/a.txt");""")
        line = '<meta name="a" content="b">\r\n'
        self.assertEqual(output, f"'socket' '{line}' '<?kiv return 7;' true 2 'b' {line}7")

    def test_an_upload_is_complete_when_it_is_closed_or_the_request_ends(self):
        content = random.randbytes(3_000_000)
        (self.site / "big").write_bytes(content)
        output = self.run_with_server("""
            $bytes = fread(fopen("big", "r"), 4000000);
            $f = fopen("$ann/closed", "w"); show(fwrite($f, $bytes), fclose($f), filesize("../remote/closed"));
            show(fread(fopen("$ann/closed", "r"), 4000000) === $bytes, strlen(fread(fopen("$ann/closed", "r"), 9)));
            $f = fopen("$ann/left-open", "a"); fwrite($f, $bytes);""")
        self.assertEqual(output, "3000000 true 3000000 true 9")
        self.assertTrue((self.remote / "left-open").read_bytes() == content)

    def test_what_the_server_refuses_is_not_opened(self):
        (self.remote / "kept").write_text("kept")
        output = self.run_with_server(f"""
            fopen("$ann/none", "r"); fopen("$ann/kept", "w"); fopen("$anybody/new", "w");
            fopen("ftp://ann:wrong@{self.host}/kept", "r");""")
        self.assertEqual(output, '[File not found][fopen("ftp://...@HOST/none", "r") - No such file or directory]'
                         '[File already exists][fopen("ftp://...@HOST/kept", "w") - File exists]'
                         '[fopen("ftp://HOST/new", "w") - Permission denied]'
                         '[fopen("ftp://...@HOST/kept", "r") - Permission denied]')
        self.assertEqual([path.read_text() for path in self.remote.iterdir()], ["kept"])


class ScriptedPeerTest(PeerTest):
    def read_from(self, credentials="", settings=(), **answers):
        host = f"127.0.0.1:{self.serve_scripted_ftp(**answers)}"
        output = self.run_scripts(f'readfile("ftp://{credentials}{host}/a%20b?query");', settings=settings)
        return output.replace(f'readfile("ftp://{host}/a%20b?query") - ', "")

    def test_the_dialogue_is_exact(self):
        transfer = ["TYPE I", "SIZE /a%20b", "EPSV", "RETR /a%20b", "QUIT"]
        self.assertEqual(self.read_from(greeting="220-one\r\n" + "x" * 512 + "500 two\r\n 500 three\r\n220 four"), "data")
        self.assertEqual(self.heard(), ["USER anonymous", "PASS anonymous", *transfer])
        self.assertEqual(self.read_from("a%40b+c@", ['from="me@here"']), "data")
        self.assertEqual(self.heard(), ["USER a@b+c", "PASS me@here", *transfer])
        self.assertEqual(self.read_from("ann:unused@", USER="230 in", EPSV="500 no"), "data")
        self.assertEqual(self.heard(), ["USER ann", *transfer[:3], "PASV", *transfer[3:]])

    def test_each_step_can_fail(self):
        broken = "[Input/output error]"
        for answers, expected in [
            (dict(greeting="421 busy"), broken),
            (dict(greeting=lambda session: (session.say("220-so\r\n\xff\0\r\n22"), session.hang_up())), broken),
            (dict(greeting="220-" + "x" * 4096 + "\r\n220 over the line's buffer"), broken),
            (dict(PASS="332 account?"), broken),
            (dict(TYPE=ScriptedFtp.hang_up), broken),
            (dict(EPSV="229 (||1234)"), broken),
            (dict(EPSV="500 no", PASV="227 "), broken),
            (dict(EPSV="500 no", PASV="227 (1,2,3,4,5)"), broken),
            (dict(EPSV=f"229 (|||{self.refusing_port()}|)"), "[kiv_hostconnect: connect failed][Connection refused]"),
            (dict(RETR="550 not for you"), "[Permission denied]"),
            (dict(RETR=ScriptedFtp.hang_up), broken),
            (dict(RETR=sends(b"da", "426 aborted")), "da"),
        ]:
            with self.subTest(answers):
                self.assertEqual(self.read_from(**answers), expected)

    def test_closing_an_upload_waits_for_the_server(self):
        def slowly(data):
            wait_for_hang_up(data)
            time.sleep(0.2)
            (self.site / "stored").touch()

        port = self.serve_scripted_ftp(SIZE="550 none", STOR=transfers(slowly))
        output = self.run_scripts(f'fclose(fopen("ftp://127.0.0.1:{port}/a", "w")); show(file_exists("stored"));')
        self.assertEqual(output, "true")
        self.assertEqual(self.heard()[-2:], ["STOR /a", "QUIT"])

    def test_closing_an_upload_tells_whether_the_server_kept_it(self):
        for final, expected in [("226 done", "4 true"), ("552 over quota", "4 false")]:
            with self.subTest(final):
                port = self.serve_scripted_ftp(SIZE="550 none", STOR=receives([], final))
                script = f'$f = fopen("ftp://127.0.0.1:{port}/a", "w"); show(fwrite($f, "data"), fclose($f));'
                self.assertEqual(self.run_scripts(script), expected)

    def test_writing_to_a_server_that_hung_up_fails(self):
        port = self.serve_scripted_ftp(SIZE="550 none", STOR=transfers(lambda data: data.recv(1), "452 full"))
        output = self.run_scripts(f"""$f = fopen("ftp://127.0.0.1:{port}/a", "w");
            for ($n = 0; $n < 1000 && ($count = fwrite($f, str_repeat("x", 99999))) > 0; $n++); show($count);""")
        self.assertEqual(output, "-1")

    def test_the_servers_timeout_ends_a_wait(self):
        with Apache(conf="Timeout 1") as server:
            for answers in [dict(greeting=ScriptedFtp.stay_silent), dict(STOR=receives([], final="226-never ends"))]:
                with self.subTest(answers):
                    port = self.serve_scripted_ftp(SIZE="550 none", **answers)
                    script = f'<?kiv echo "waits"; flush(); @fopen("ftp://127.0.0.1:{port}/a", "w");'
                    self.assertEqual(server.run(script).text, "waits")
            self.assertEqual(server.run("<?kiv echo 'alive';").text, "alive")


if __name__ == "__main__":
    unittest.main()
