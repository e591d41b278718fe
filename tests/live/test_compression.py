"""Compressed files against gzip, and compressed responses against curl."""

import gzip
import random
import subprocess
import unittest
import zlib

from apache import PATIENCE, ApacheTestCase
from peers import PeerTest

DESCRIPTORS = ('function descriptors() { for ($n = 0, $d = opendir("/proc/self/fd"); readdir($d) !== false;) $n++; '
               "return $n; }")
LINES = "for ($i = 0; $i < 3000; $i++) echo md5($i), \"\\n\";"


def output_of(*command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=PATIENCE, **options).stdout


class FileTest(PeerTest):
    DATA = random.Random(1).randbytes(200_000) + b"line\n" * 50_000

    def test_gzip_reads_what_we_write(self):
        (self.site / "data").write_bytes(self.DATA)
        self.run_scripts("""$data = fread(fopen("data", "r"), 1000000);
            $left_open = gzopen("file.gz", "wb1f");
            gzwrite($left_open, $data);
            fwrite(fopen("string.gz", "w"), gzencode($data));""")
        for name in "file.gz", "string.gz":
            self.assertEqual(output_of("gzip", "-dc", self.site / name), self.DATA)

    def test_we_read_what_gzip_writes(self):
        (self.site / "data.gz").write_bytes(output_of("gzip", "-9", input=self.DATA))
        printed = self.run_scripts('readgzfile("data.gz"); echo gzread(gzopen("data.gz", "r"), 1000000), "."; ')
        self.assertEqual(printed.encode("latin-1"), self.DATA * 2 + b".")

    def test_no_descriptor_is_left_open_or_inherited(self):
        printed = self.run_scripts(DESCRIPTORS + """
            $before = descriptors();
            $file = gzopen("a.gz", "w");
            show(descriptors() - $before, strpos(`ls -l /proc/self/fd`, "a.gz"), gzclose($file));
            show(gzfile("a.gz") == array(), gzopen("a.gz", "rT"), descriptors() - $before);""")
        self.assertEqual(printed, '1 false true [gzopen("a.gz","rT") - Invalid argument]true false 0')

    def test_a_url_is_refused_and_its_connection_closed(self):
        def talk(connection):
            connection.recv(4096)
            connection.sendall(b"HTTP/1.0 200 OK\r\n\r\n" + gzip.compress(b"remote"))

        url = f"http://me:secret@127.0.0.1:{self.serve(talk)}/a.gz"
        printed = self.run_scripts(DESCRIPTORS + f"""
            $before = descriptors();
            show(gzopen("{url}", "r"), gzfile("{url}"), descriptors() - $before);""")
        shown = url.replace("me:secret", "...")
        self.assertEqual(printed, f'[gzopen("{shown}","r") - Invalid argument]'
                                  f'[gzFile("{shown}") - Invalid argument]false false 0')


class ResponseTest(ApacheTestCase):
    FILES = {
        "plain.kiv": f"<?kiv {LINES}",
        "whole.kiv": f"<?kiv ob_start('ob_gzhandler'); {LINES}",
        "chunks.kiv": f"<?kiv ob_start('ob_gzhandler', 1000); {LINES}",
        "auto/.htaccess": "kiv_flag zlib.output_compression on",
        "auto/plain.kiv": f"<?kiv {LINES}",
        "auto/both.kiv": f"<?kiv ob_start('ob_gzhandler'); {LINES}",
        "negative/.htaccess": "kiv_value zlib.output_compression -5",
        "negative/plain.kiv": f"<?kiv {LINES}",
        "conflict/.htaccess": "kiv_value output_handler ob_gzhandler\nkiv_value zlib.output_compression 1",
    }

    def request(self, path, coding):
        return self.server.request(path, headers={"Accept-Encoding": coding})

    def test_curl_decodes_every_way_of_compressing(self):
        expected = self.server.request("/plain.kiv").body
        for path in "/whole.kiv", "/chunks.kiv", "/auto/plain.kiv", "/auto/both.kiv", "/negative/plain.kiv":
            for coding in "gzip", "deflate", "identity":
                with self.subTest(path=path, coding=coding):
                    body = output_of("curl", "-sS", "--noproxy", "*", "--compressed", "-H",
                                     f"Accept-Encoding: {coding}", self.server.url(path))
                    self.assertEqual(body, expected)
                    response = self.request(path, coding)
                    self.assertEqual(response.headers.get("Content-Encoding", "identity"), coding)
                    if coding != "identity":
                        self.assertEqual(zlib.decompress(response.body, 31 if coding == "gzip" else 15), expected)

    def test_only_the_handler_sends_vary_and_only_a_single_chunk_a_length(self):
        for path, vary, has_length in ("/whole.kiv", "Accept-Encoding", True), \
                ("/chunks.kiv", "Accept-Encoding", False), ("/auto/plain.kiv", None, False):
            headers = self.request(path, "gzip").headers
            self.assertEqual((headers["Vary"], "Content-Length" in headers), (vary, has_length), path)

    def test_a_length_that_the_script_measured_before_compression_is_dropped(self):
        expected = self.server.request("/plain.kiv").body
        for folder, start in ("auto", ""), ("", "ob_start('ob_gzhandler', 1000);"), ("", "ob_start('ob_gzhandler');"):
            with self.subTest(folder=folder, start=start):
                script = f'<?kiv {start} header("Content-Length: 5"); {LINES} flush();'
                response = self.server.run(script, folder=folder, headers={"Accept-Encoding": "gzip"})
                self.assertEqual(zlib.decompress(response.body, 31), expected)

    def run_compressed(self, script):
        response = self.server.run(script, folder="auto", headers={"Accept-Encoding": "deflate"})
        return zlib.decompress(response.body).decode()

    def test_the_transparent_level_stays_even_after_a_flush(self):
        self.assertEqual(self.run_compressed("""<?kiv echo "a"; ob_flush(); echo "b";
            var_dump(@ob_end_clean(), @ob_end_flush(), @ob_clean());"""), "ab" + "bool(false)\n" * 3)

    def test_empty_and_failed_scripts_give_whole_streams(self):
        self.assertEqual(self.run_compressed("<?kiv "), "")
        self.assertIn("Fatal error", self.run_compressed("<?kiv nothing();"))

    def test_conflicting_directory_settings_do_not_outlast_their_request(self):
        self.assertEqual(self.server.run("<?kiv echo 1;", folder="conflict").status, 500)
        self.assertIn("Cannot use both zlib.output_compression and output_handler", self.server.log())
        self.assertEqual(self.server.run("<?kiv echo 1;", headers={"Accept-Encoding": "gzip"}).text, "1")


if __name__ == "__main__":
    unittest.main()
