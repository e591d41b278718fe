"""Socket streams against real peers, and what streams cost in descriptors and memory."""

import os
import resource
import socket
import threading
import unittest

from apache import ApacheTestCase
from peers import PeerTest, wait_for_hang_up
from script_host import ScriptTest

STATUS = """function status($s) {
    $status = socket_get_status($s);
    foreach ($status as $key => $value) if ($value) echo $key, $value === true ? "" : "=$value", ",";
    echo " ";
}"""


class SocketTest(PeerTest):
    def serve_echo(self, **place):
        def echo(connection):
            while data := connection.recv(65536):
                connection.sendall(data)

        return self.serve(echo, **place)

    def talk_to(self, port, script):
        return self.run_scripts(f'{STATUS} $s = fsockopen("127.0.0.1", {port}); {script}')

    def test_lines_and_the_end_of_the_stream(self):
        port = self.serve(lambda peer: peer.sendall(b'abcdefg\n1,"x\ny"\n<b>7</b>\n12 z\nend'))
        output = self.talk_to(port, """
            status($s); show(get_resource_type($s), fgets($s, 0), fgets($s, 5)); status($s);
            show(fgets($s), implode("|", fgetcsv($s, 99)), fgetss($s, 99), implode("|", fscanf($s, "%d %s")));
            show(fgetc($s), fread($s, 2), feof($s), fgets($s), feof($s), fgetc($s), fread($s, 2147483647));
            status($s);""")
        self.assertEqual(output, "blocked, 'socket' '' 'abcde' blocked,unread_bytes=28, 'fg\n' '1|x\ny' '7\n' '12|z' "
                         "'e' 'nd' false false true false '' blocked,eof,")

    def test_fread_waits_for_the_full_count(self):
        def trickle(peer):
            for _ in range(3000):
                peer.sendall(b"x" * 1000)

        output = self.talk_to(self.serve(trickle), "show(strlen(fread($s, 1000001)), strlen(fgets($s, 2147483647)));")
        self.assertEqual(output, "1000001 1999999")

    def test_a_silent_peer_times_out_and_the_stream_goes_on(self):
        output = self.talk_to(self.serve_echo(), """
            socket_set_timeout($s, 0, 20000);
            show(fgets($s), fread($s, 1), fgetc($s), fgetcsv($s, 99), feof($s)); status($s);
            socket_set_timeout($s, -1); fwrite($s, 'a"b'); fgetc($s);
            socket_set_timeout($s, 0, 20000); status($s); show(fgetcsv($s, 99));
            socket_set_timeout($s, 1, 60000000); fputs($s, "late\\n"); show(fgets($s)); status($s);""")
        self.assertEqual(output, "'' '' false false false timed_out,blocked, blocked,unread_bytes=2, false "
                         "'late\n' blocked,")

    def test_a_socket_that_does_not_block_gives_what_is_there(self):
        output = self.talk_to(self.serve_echo(), """
            show(set_socket_blocking($s, 0), fgets($s), fread($s, 9), fgetc($s), feof($s)); status($s);
            fwrite($s, "part"); while (($text = fgets($s)) === ""); show($text);
            socket_set_blocking($s, 1); fwrite($s, "whole\\n"); show(fgets($s));""")
        self.assertEqual(output, "[set_socket_blocking() is deprecated, use socket_set_blocking() instead]"
                         "true '' '' false false  'part' 'whole\n'")

    def test_a_fast_peer_cannot_fill_the_memory_of_a_slow_reader(self):
        output = self.talk_to(self.serve(lambda peer: peer.sendall(bytes(8 << 20))), """
            socket_set_blocking($s, 0);
            for ($taken = 0; $taken < 200000;) $taken += strlen(fread($s, 1));
            $status = socket_get_status($s); show($status["unread_bytes"] < 2 << 20);""")
        self.assertEqual(output, "true")

    def test_writing_to_a_peer_that_hung_up_fails(self):
        output = self.talk_to(self.serve(lambda peer: None), 'fgetc($s); while (($n = fwrite($s, "x")) == 1); show($n);')
        self.assertEqual(output, "-1")

    def test_a_socket_beyond_the_reach_of_select_waits_and_times_out(self):
        port = self.serve_echo()
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        output = self.run_scripts(f"""
            for ($n = 0; $n < 1100; $n++) $held[] = tmpfile();
            $s = fsockopen("127.0.0.1", {port}); fwrite($s, "echo\\n"); show(fgets($s));
            socket_set_timeout($s, 0, 20000); show(fgets($s), socket_get_status($s));""")
        self.assertEqual(output, "'echo\n' '' array (\n  'timed_out' => true,\n  'blocked' => true,\n"
                                 "  'eof' => false,\n  'unread_bytes' => 0,\n)")

    def test_a_session_written_at_the_end_still_has_its_socket_and_the_status_cache(self):
        port = self.serve(lambda peer: (peer.sendall(b"1\n2\n3\n"), wait_for_hang_up(peer)))
        output = self.run_scripts(f"""
            $s = fsockopen("127.0.0.1", {port}); socket_set_timeout($s, 0, 20000); $first = fgets($s);
            touch("here"); is_file("here");
            function nothing() {{ return true; }}
            function load($id) {{ return ""; }}
            function store($id, $data) {{
                global $s, $first;
                show($first, is_file("here"), filesize("here"), fgets($s), fgets($s), fgets($s), feof($s));
                $status = socket_get_status($s); show($status["timed_out"]);
                return true;
            }}
            session_set_save_handler("nothing", "nothing", "load", "store", "nothing", "nothing");
            session_start();""", settings=["session.save_handler=user", "session.use_cookies=0",
                                           "session.cache_limiter="])
        self.assertEqual(output, "'1\n' true 0 '2\n' '3\n' '' false true")

    def test_file_functions_on_a_socket(self):
        output = self.talk_to(self.serve(lambda peer: peer.sendall(b"body")), """
            show(fflush($s), count(fstat($s)), ftell($s), ftruncate($s, 0), fpassthru($s), feof($s));""")
        self.assertEqual(output, "[ftell(): supplied resource is not a valid File-Handle resource]"
                         "[can't truncate sockets!]body[feof(): 1 is not a valid File-Handle resource]"
                         "true 26 NULL false 4 NULL")

    def test_addresses(self):
        port = self.serve_echo()
        self.serve_echo(family=socket.AF_UNIX, address=str(self.root / "peer"))
        datagrams = self.enterContext(socket.socket(type=socket.SOCK_DGRAM))
        datagrams.bind(("127.0.0.1", 0))
        threading.Thread(target=lambda: datagrams.sendto(*datagrams.recvfrom(99)), daemon=True).start()
        deaf = self.enterContext(socket.socket())
        deaf.bind(("127.0.0.1", 0))
        attempts = [
            ("localhost", port + 65536, "'ping' 0 ''"),
            ("../peer", 0, "'ping' 0 ''"),
            ("udp://127.0.0.1", datagrams.getsockname()[1], "'ping' 0 ''"),
            ("127.0.0.1", deaf.getsockname()[1], "false 111 'Connection refused'"),
            ("../missing", 0, "false 2 'No such file or directory'"),
            ("UDP://127.0.0.1", port, "false 0 ''"),
            (r"127.0.0.1\0.example", port, "false 22 'Invalid argument'"),
        ]
        for host, number, expected in attempts:
            with self.subTest(host):
                self.assertEqual(self.run_scripts(f"""
                    $code = $text = "stale"; $s = fsockopen("{host}", {number}, $code, $text);
                    show($s && fwrite($s, "ping") ? fread($s, 4) : $s, $code, $text);"""), expected)

    def test_connecting_gives_up_in_time(self):
        # A listener whose queue is full drops further attempts without an answer.
        full = self.enterContext(socket.create_server(("127.0.0.1", 0), backlog=0))
        self.enterContext(socket.create_connection(full.getsockname()))
        script = f'show(fsockopen("127.0.0.1", {full.getsockname()[1]}, $code, $text, 0.1), $code, $text);'
        self.assertEqual(self.run_scripts(script), "false 110 'Connection timed out'")

    def test_a_persistent_socket_keeps_its_unread_bytes(self):
        port = self.serve_echo()
        output = self.run_scripts(
            f'$s = pfsockopen("127.0.0.1", {port}); fwrite($s, "1\\n2\\n"); show(fgets($s), fclose($s));',
            f'{STATUS} status(fsockopen("127.0.0.1", {port})); show(fgets(pfsockopen("127.0.0.1", {port} + 65536)));')
        self.assertEqual(output, "'1\n' true blocked, '2\n'")

    def test_no_descriptor_outlives_its_request_or_reaches_a_command(self):
        count = 'for ($n = 0, opendir("/proc/self/fd"); readdir() !== false; $n++); echo $n, " ";'
        opening = f"""
            $held = array(fopen("file", "w"), tmpfile(), popen("cat", "w"), popen("yes", "r"), dir("."), opendir("."),
                          fsockopen("127.0.0.1", {self.serve_echo()}));
            $held[] = &$held;
            echo exec('for n in 3 4 5 6 7 8 9 10; do test -e /proc/$$/fd/$n && echo $n; done');
            fwrite($held[0], "more than a chunk"); fflush($held[0]);
            function stop($text) {{ exit; }}
            ob_start("stop", 2);"""
        endings = ["", 'readfile("file");', 'system("yes");']
        counts = self.run_scripts(count, *(script for end in endings for script in (opening + end, 'echo "|";' + count)))
        first, *later = (part.split()[0] for part in counts.split("|"))
        self.assertEqual(later, [first] * len(endings))
        self.assertEqual(self.run_scripts(opening.split("function")[0]), "")


class LargeFileTest(ScriptTest):
    def test_streaming_takes_constant_memory(self):
        size = 200 << 20
        with open(self.site / "large", "wb") as file:
            file.truncate(size)
        self.run_scripts("""
            function peak() { return (int) substr(strstr(implode("", file("/proc/self/status")), "VmHWM:"), 6); }
            $before = peak();
            $results = array(readfile("large"), fpassthru(fopen("large", "r")), copy("large", "/dev/null"));
            fwrite(fopen("results", "w"), implode(" ", $results) . " " . (peak() - $before));""", discard_output=True)
        *results, grown_kilobytes = map(int, (self.site / "results").read_text().split())
        self.assertEqual(results, [size, size, 1])
        self.assertLess(grown_kilobytes << 10, size / 10)

    def test_positions_and_sizes_beyond_32_bits(self):
        with open(self.site / "huge", "wb") as file:
            file.truncate(5 << 30)
        os.utime(file.name, (0, 1 << 32))
        output = self.run_scripts("""
            $f = fopen("huge", "r");
            show(filesize("huge"), filemtime("huge"), fseek($f, 2147483647), ftell($f), ord(fgetc($f)), ftell($f));""")
        self.assertEqual(output, "2147483647 2147483647 0 2147483647 0 false")


class ServerTimeOutTest(ApacheTestCase):
    CONF = "Timeout 1"

    def test_a_script_that_waits_for_ever_gives_its_process_back(self):
        silent = self.enterContext(socket.create_server(("127.0.0.1", 0)))
        for waiting in ['exec("exec sleep 600");', 'pclose(popen("exec sleep 600", "w"));',
                        'gzseek($file = gzopen("zeros", "w"), 2147483647);',
                        f'fgets(fsockopen("127.0.0.1", {silent.getsockname()[1]}));',
                        'flock($held = fopen("lock", "w"), LOCK_EX); flock(fopen("lock", "r"), LOCK_EX);']:
            with self.subTest(waiting):
                self.assertEqual(self.server.run(f'<?kiv echo "waits"; flush(); {waiting}').text, "waits")
        self.assertEqual(self.server.run("<?kiv echo 'alive';").text, "alive")


if __name__ == "__main__":
    unittest.main()
