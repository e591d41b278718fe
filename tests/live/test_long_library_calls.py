"""Calls into a library that a request's data can make long end under the server's Timeout."""

import time
import unittest

from apache import ApacheTestCase

TIMEOUT = 1
# The time-out is noticed between two pieces of a library's work, each of which takes well under a second.
GRACE = 1.5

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
        for pattern in ["(a|b)*c", "(ab)*c", "(?:a|b)*c"]:
            with self.subTest(pattern):
                self.assert_ended_by_the_timeout(f'preg_match("/{pattern}/", str_repeat("ab", 300000) . "-c");')

if __name__ == "__main__":
    unittest.main()
