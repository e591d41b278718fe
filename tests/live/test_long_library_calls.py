"""Calls into a library that a request's data can make long end under the server's Timeout."""

import time
import unittest
import zlib

from apache import ApacheTestCase, sanitizer_environment

TIMEOUT = 1
# The time-out is noticed between two pieces of a library's work, each of which takes well under a second.
# Under the sanitizer, making and freeing a gigabyte takes about a second more on a busy machine, while the
# uninterrupted work would still take several times as long.
GRACE = 3 if sanitizer_environment() else 1.5

PID = "<?kiv echo getmypid();"


class LongLibraryCalls(ApacheTestCase):
    CONF = f"Timeout {TIMEOUT}"

    def setUp(self):
        self.pid = self.server.run(PID).text

    def assert_ended_by_the_timeout(self, code, body=None):
        started = time.monotonic()
        response = self.server.run(f'<?kiv echo "begun"; flush(); {code} echo " not reached";', body=body)
        self.assertLess(time.monotonic() - started, TIMEOUT + GRACE)
        self.assertEqual(response.text, "begun")
        self.assertEqual(self.server.run(PID).text, self.pid)

    def test_regular_expression_searches(self):
        # Each start position costs a step for each byte after it, for a total that would take hours.
        email = "email=" + "ab" * 300_000 + "-%40"
        self.assert_ended_by_the_timeout("""preg_match('/(\\w|\\s)+@/', $_POST["email"]);""", body=email)
        # The last is searched over all its starts in one call, as its newline is two bytes.
        for pattern in ["(a|b)*c", "(ab)*c", "(?:a|b)*c", "(*CRLF)(a|b)*c"]:
            with self.subTest(pattern):
                self.assert_ended_by_the_timeout(f'preg_match("/{pattern}/", str_repeat("ab", 300000) . "-c");')
        # Each length of the group costs one step, in which the comparison reads as much again.
        self.assert_ended_by_the_timeout('preg_match("/^(a*)\\\\1x/", str_repeat("a", 400000) . "bx");')
        # The POSIX engine takes linear time, which over a gigabyte is still long.
        self.assert_ended_by_the_timeout('ereg("[xy]+", str_repeat("ab", 1 << 29));')

    def test_a_long_document(self):
        code = 'xml_parse(xml_parser_create(), "<r>" . str_repeat("<a>text</a>\\n", 30000000) . "</r>", true);'
        self.assert_ended_by_the_timeout(code)

    def test_compressing_much(self):
        # Text that repeats only beyond the library's window is slow to compress.
        text = '$block = ""; for ($i = 0; $i < 2048; $i++) $block .= md5($i); $text = str_repeat($block, 2000);'
        self.assert_ended_by_the_timeout(text + "gzcompress($text, 9);")
        self.assert_ended_by_the_timeout(text + 'gzwrite(gzopen("text.gz", "w9"), $text);')

    def test_expanding_a_bomb(self):
        # After a full flush the same input packs to the same bytes, so this is two gigabytes of zeros.
        packer = zlib.compressobj(1, zlib.DEFLATED, -zlib.MAX_WBITS)
        packer.compress(bytes(1 << 24))
        packer.flush(zlib.Z_FULL_FLUSH)
        piece = packer.compress(bytes(1 << 24)) + packer.flush(zlib.Z_FULL_FLUSH)
        bomb = piece * 128 + packer.flush()
        self.server.write("bomb", bomb)
        self.assert_ended_by_the_timeout('gzinflate(fread(fopen("bomb", "r"), 1 << 30));')
        # The time-out comes long before the trailer, which is left empty.
        self.server.write("bomb.gz", b"\x1f\x8b\x08\0\0\0\0\0\0\x03" + bomb + bytes(8))
        for read in ["gzread", "gzgets"]:
            with self.subTest(read):
                self.assert_ended_by_the_timeout(f'{read}(gzopen("bomb.gz", "r"), 2147483647);')


if __name__ == "__main__":
    unittest.main()
