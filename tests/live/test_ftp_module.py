"""The ftp module, against a real server and against peers that misbehave."""

import os
import random
import time
import unittest

from apache import Apache
from peers import PeerTest, ScriptedFtp, receives, sends, transfers, wait_for_hang_up


class RealServerTest(PeerTest):
    def setUp(self):
        super().setUp()
        self.port = self.serve_files_by_ftp()

    def run_logged_in(self, script, **options):
        start = f'$c = ftp_connect("127.0.0.1", {self.port}); ftp_login($c, "ann", "p@ss+");'
        return self.run_scripts(start + script, **options)

    def test_directories_and_files_are_managed(self):
        (self.remote / "a").write_text("12345")
        os.utime(self.remote / "a", (0, 1031402252))
        output = self.run_logged_in("""
            putenv("TZ=Asia/Tokyo");
            show(get_resource_type($c), ftp_systype($c), ftp_pwd($c), ftp_mkdir($c, "d"), ftp_chdir($c, "d"));
            show(ftp_pwd($c), count(ftp_nlist($c, "")), ftp_cdup($c), ftp_pwd($c), ftp_rmdir($c, "d"));
            show(ftp_rename($c, "a", "b"), ftp_site($c, "CHMOD 600 b"), ftp_size($c, "b"), ftp_mdtm($c, "b"));
            list($line) = ftp_rawlist($c, "/"); show(substr($line, 0, 10), join("|", ftp_nlist($c, "/")));
            show(ftp_delete($c, "b"), ftp_size($c, "b"), ftp_mdtm($c, "b"), ftp_nlist($c, "b"), ftp_rawlist($c, "b"));
            show(ftp_delete($c, "b"), ftp_quit($c), ftp_pwd($c));""")
        self.assertEqual(output, "'FTP Buffer' 'UNIX' '/' '/d' true '/d' 0 true '/' true true true 5 1031402252 "
                         "'-rw-------' 'b' true -1 -1 false false [ftp_delete(): No such file or directory.]"
                         "[ftp_pwd(): 1 is not a valid FTP Buffer resource]false NULL NULL")

    def test_a_wrong_password_is_refused(self):
        output = self.run_scripts(f'show(ftp_login(ftp_connect("localhost", {self.port} + 65536), "ann", "no"));')
        self.assertEqual(output, "[ftp_login(): Authentication failed.]false")

    def test_files_go_there_and_back_in_both_modes(self):
        content = random.randbytes(1_000_000)
        (self.site / "big").write_bytes(content)
        socket_port = self.serve(lambda peer: peer.sendall(content))
        for passive in (0, 1):
            with self.subTest(passive=passive):
                output = self.run_logged_in(f"""
                    show(ftp_pasv($c, {passive}), ftp_put($c, "put", "big", FTP_BINARY));
                    show(ftp_fput($c, "piped", popen("cat big", "r"), FTP_IMAGE));
                    show(ftp_fput($c, "relayed", fsockopen("127.0.0.1", {socket_port}), FTP_BINARY));
                    show(ftp_get($c, "got", "put", FTP_BINARY), ftp_fget($c, fopen("fgot", "w"), "put", FTP_BINARY));
                    show(join("|", ftp_nlist($c, "put")));""")
                self.assertEqual(output, "true true true true true true 'put'")
                for path in [*self.remote.iterdir(), self.site / "got", self.site / "fgot"]:
                    self.assertTrue(path.read_bytes() == content, path)
                    path.unlink()

    def test_local_trouble_is_a_failure_and_the_connection_goes_on(self):
        (self.remote / "a").write_text("remote")
        (self.site / "kept").write_text("kept")
        output = self.run_logged_in(r"""
            ftp_get($c, "kept", "none", 1); ftp_get($c, "no/such", "a", 1); ftp_get($c, "/dev/full", "a", 1);
            ftp_get($c, "kept\0", "a", 1); ftp_put($c, "a", "kept\0", 1); ftp_put($c, "a", "none", 1);
            ftp_put($c, "a", ".", 1); ftp_put($c, "a", "kept", 2); show(ftp_fget($c, popen(":", "w"), "a", 1));
            function ignore() {} set_error_handler("ignore");
            show(ftp_fget($c, fopen("kept", "r"), "a", 1), ftp_fget($c, fopen("/dev/full", "w"), "a", 1));
            show(ftp_fput($c, "b", fopen("kept", "a"), 1), ftp_size($c, "a"));""")
        self.assertEqual(output, "[ftp_get: No such file or directory.][ftp_get(): error opening no/such]"
                         "[ftp_get(): error writing /dev/full][ftp_get(): error opening kept]"
                         "[ftp_put(): error opening kept][ftp_put(): error opening none][ftp_put(): error opening .]"
                         "[ftp_put(): mode must be FTP_ASCII or FTP_BINARY]"
                         "[ftp_fget(): supplied resource is not a valid File-Handle resource]NULL false false false 6")
        self.assertEqual((self.site / "kept").read_text(), "kept")

    def test_local_names_pass_the_access_checks(self):
        (self.remote / "a").write_text("remote")
        (self.root / "secret").write_text("secret")
        (self.site / "link").symlink_to("../secret")
        output = self.run_logged_in("""
            foreach (array("../secret", "link") as $name) show(ftp_get($c, $name, "a", 1), ftp_put($c, "a", $name, 1));
            show(ftp_get($c, "own", "a", 1), ftp_put($c, "b", "own", 1));""", settings=[f"open_basedir={self.site}"])
        refusal = "[open_basedir restriction in effect. File is in wrong directory]"
        self.assertEqual(output, f"{refusal}{refusal}false false " * 2 + "true true")
        self.assertEqual([(self.root / name).read_text() for name in ("secret", "remote/b")], ["secret", "remote"])

        if os.geteuid() == 0:
            os.chown(self.site, 12345, -1)
        output = self.run_logged_in('show(ftp_put($c, "a", "/etc/passwd", 1), ftp_get($c, "/dev/null", "a", 1));',
                                    settings=["safe_mode=1"])
        self.assertRegex(output, r"^(\[SAFE MODE Restriction[^]]*\]){2}false false$")

    def test_options(self):
        output = self.run_logged_in("""
            show(ftp_get_option($c, FTP_TIMEOUT_SEC), ftp_set_option($c, 0, 5), ftp_set_option($c, 0, "7"));
            show(ftp_set_option($c, 0, 0), ftp_set_option($c, 1, 1), ftp_get_option($c, -1), ftp_get_option($c, 0));""")
        self.assertEqual(output, "[ftp_set_option(): option TIMEOUT_SEC expects value of type long, string given]"
                         "90 true false [ftp_set_option(): timeout has to be greater than 0]"
                         "[ftp_set_option(): unknown option '1'][ftp_get_option(): unknown option '-1']"
                         "false false false 5")


class ScriptedPeerTest(PeerTest):
    def talk(self, script, **answers):
        return self.run_scripts(f'$c = ftp_connect("127.0.0.1", {self.serve_scripted_ftp(**answers)}); {script}')

    def test_only_the_commands_that_are_needed_are_sent(self):
        self.talk("""
            ftp_login($c, "ann", ""); ftp_pwd($c); ftp_pwd($c); ftp_systype($c); ftp_systype($c); ftp_exec($c, "ls");
            $f = tmpfile(); ftp_fget($c, $f, "a", FTP_ASCII); ftp_pasv($c, 1); ftp_pasv($c, 1); ftp_size($c, "b");
            ftp_fget($c, $f, "c", FTP_BINARY); ftp_nlist($c, ""); ftp_pasv($c, 0); ftp_fget($c, $f, "d", FTP_TEXT);
            ftp_close($c);""", PWD='257 "/"', SYST="215 X", NLST=sends(b""))
        self.assertEqual(self.heard(), [
            "USER ann", "PASS", "PWD", "SYST", "SITE EXEC ls", "PORT 127,0,0,1", "RETR a", "PASV", "TYPE I", "SIZE b",
            "RETR c", "TYPE A", "PASV", "NLST", "PORT 127,0,0,1", "RETR d"])

    def test_an_argument_cannot_add_a_command_or_overflow_the_line(self):
        output = self.talk(r"""
            function ignore() {} set_error_handler("ignore");
            foreach (array("a\rDELE b", "a\nDELE b", "a\0") as $bad) {
                show(ftp_login($c, "ann", $bad), ftp_rename($c, "a", $bad), ftp_site($c, $bad), ftp_size($c, $bad),
                     ftp_nlist($c, $bad), ftp_fput($c, $bad, tmpfile(), 1));
            }
            show(ftp_delete($c, str_repeat("x", 4089)), ftp_delete($c, str_repeat("x", 4088)));""", DELE="250 gone")
        self.assertEqual(output, "false false false -1 false false " * 3 + "false true")
        self.assertEqual(self.heard(), ["DELE " + "x" * 4088])

    def test_odd_replies(self):
        def in_pieces(session):
            for piece in [b"215-a\r", b"\n21", b"5 OS/9 b\r", b"\n"]:
                session.connection.sendall(piece)
                time.sleep(0.02)

        for call, answers, expected in [
            ("ftp_systype($c)", dict(greeting="220-a\n 220 b\r220 c", SYST=in_pieces), "'OS/9'"),
            ("ftp_pwd($c)", dict(PWD='257 is "/a""b" now'), """'/a""b'"""),
            ("ftp_pwd($c)", dict(PWD='257 "/a'), '[ftp_pwd(): "/a]false'),
            ("ftp_mkdir($c, 'asked')", dict(MKD='257 "made'), "'asked'"),
            ("ftp_cdup($c)", dict(CDUP="200 %s%n"), "[ftp_cdup(): %s%n]false"),
            ("ftp_site($c, 'a'), ftp_exec($c, 'a')", dict(SITE="214 so"), "[ftp_exec(): so]true false"),
            ("ftp_size($c, 'a')", dict(SIZE="213 99999999999"), "2147483647"),
            ("ftp_mdtm($c, 'a')", dict(MDTM="213 at 20020907123732.5"), "1031402252"),
            ("ftp_mdtm($c, 'a')", dict(MDTM="213 200209071237"), "-1"),
            ("ftp_pasv($c, 1), count(ftp_nlist($c, ''))", dict(PASV="227 1,2,3,4,5", NLST=sends(b"")), "false 0"),
            ("join('|', ftp_rawlist($c, ''))", dict(LIST=sends(b"a\nb\r\n\r\nc\r\r\nlost\n")), "'a\nb||c\r'"),
            ("ftp_rawlist($c, '')", dict(LIST=sends(b"a\r\n", "451 broken")), "false"),
            ("ftp_cdup($c)", dict(CDUP="250 " + "x" * 4091), "true"),
            ("ftp_cdup($c)", dict(CDUP="250 " + "x" * 4092), "[ftp_cdup(): hello]false"),
            ("ftp_cdup($c), ftp_size($c, 'a')", dict(CDUP=ScriptedFtp.hang_up), "[ftp_cdup(): hello]false -1"),
            ("$c", dict(greeting="230 hello"), "false"),
            ("$c", dict(greeting=ScriptedFtp.hang_up), "false"),
        ]:
            with self.subTest(call, answers=str(answers)[:60]):
                self.assertEqual(self.talk(f"show({call});", **answers), expected)

    def test_ascii_transfers_translate_line_ends(self):
        def split_pair(data):
            data.sendall(b"a\r\nb\rc\r\r")
            time.sleep(0.05)
            data.sendall(b"\nd\r")

        uploads = []
        self.talk('ftp_get($c, "a", "a", FTP_ASCII); ftp_put($c, "a", "a", FTP_ASCII);',
                  RETR=transfers(split_pair), STOR=receives(uploads))
        self.assertEqual((self.site / "a").read_bytes(), b"a\nb\rc\r\nd\r")
        self.assertEqual(uploads, [b"a\r\nb\rc\r\r\nd\r"])

    def test_a_broken_transfer_fails_and_the_next_command_gets_its_own_reply(self):
        (self.site / "kept").write_text("kept")
        with open(self.site / "big", "wb") as big:
            big.truncate(100_000_000)
        for passive in (0, 1):
            with self.subTest(passive=passive):
                output = self.talk(f"""
                    ftp_pasv($c, {passive}); show(ftp_get($c, "kept", "a", 1), ftp_put($c, "a", "big", 1));
                    show(ftp_put($c, "a", "kept", 1), ftp_size($c, "a"));""", RETR=sends(b"da", "426 aborted"),
                    STOR=[transfers(lambda data: data.recv(1), "226 so I say"), receives([], "552 no room")])
                self.assertEqual(output, "[ftp_get: aborted][ftp_put(): so I say]false false [ftp_put(): no room]false 4")
                self.assertEqual((self.site / "kept").read_text(), "kept")

    def test_only_the_server_may_bring_the_data(self):
        def after_a_stranger(session):
            with session.open_data(source="127.0.0.2") as stranger:
                stranger.sendall(b"forged\r\n")
            sends(b"real\r\n")(session)

        self.assertEqual(self.talk('echo join("|", ftp_nlist($c, ""));', NLST=after_a_stranger), "real")

    def test_refused_connections(self):
        port = self.refusing_port()
        output = self.talk(f'show(ftp_connect("127.0.0.1", {port}), ftp_pasv($c, 1), ftp_nlist($c, ""));',
                           PASV="227 127,0,0,1,%d,%d" % divmod(port, 256))
        self.assertEqual(output, "[kiv_hostconnect: connect failed]false true false")

    def test_the_connections_timeout_bounds_each_kind_of_wait(self):
        for answer in [ScriptedFtp.stay_silent, "150 soon\r\n226 never", transfers(wait_for_hang_up)]:
            with self.subTest(answer):
                self.assertEqual(self.talk('ftp_set_option($c, 0, 1); show(ftp_nlist($c, ""));', NLST=answer), "false")

    def test_the_servers_timeout_ends_a_wait_and_an_endless_reply(self):
        def chatter(session):
            while True:
                session.connection.sendall(b"150-more\r\n" * 1000)

        with Apache(conf="Timeout 1") as server:
            # The last two would warn of their failure, but the script ends first.
            for call, answers in [
                ("ftp_nlist($c, '')", dict(NLST=transfers(wait_for_hang_up))),
                ("ftp_nlist($c, '')", dict(NLST=chatter)),
                ("ftp_cdup($c)", dict(CDUP=ScriptedFtp.stay_silent)),
                ("ftp_get($c, 'got', 'a', 1)", dict(RETR=ScriptedFtp.stay_silent)),
            ]:
                with self.subTest(call, answers=answers):
                    port = self.serve_scripted_ftp(**answers)
                    script = f'<?kiv echo "waits"; flush(); $c = ftp_connect("127.0.0.1", {port}); {call}; echo "on";'
                    self.assertEqual(server.run(script).text, "waits")
            self.assertEqual(server.run("<?kiv echo 'alive';").text, "alive")


if __name__ == "__main__":
    unittest.main()
