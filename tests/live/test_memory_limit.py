"""A limit on each process's address space, set in the shell that starts Apache: a script that runs out of memory
ends its process with a message in the error log, and takes its uploads with it."""

import re
import unittest

from apache import Apache, wait_until

# Enough for Apache and the module, and small enough to reach at once.
ADDRESS_SPACE = 1 << 30

DOUBLING = """<?kiv
    for ($text = str_repeat("x", 1 << 20); ; $text = $text . $text) {
        echo strlen($text), "\\n";
        flush();
    }
"""
UPLOAD = b'--B\r\nContent-Disposition: form-data; name="f"; filename="f.bin"\r\n\r\nabc\r\n--B--\r\n'
FATAL = re.compile(r"^FATAL:  emalloc\(\):  Unable to allocate (\d+) bytes$", re.MULTILINE)


class AddressSpaceLimit(unittest.TestCase):
    def test_a_script_that_runs_out_ends_its_process_and_the_next_request_is_served(self):
        files = {"doubling.kiv": DOUBLING, "next.kiv": "<?kiv echo 'served';"}
        with Apache("upload_tmp_dir={tmp}", files=files, address_space=ADDRESS_SPACE) as server:
            # HTTP/1.0, so that the body is whatever the process sent before it ended.
            head = (f"POST /doubling.kiv HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                    f"Content-Length: {len(UPLOAD)}\r\n\r\n")
            with server.connect() as client:
                client.sendall(head.encode() + UPLOAD)
                reply = b"".join(iter(lambda: client.recv(65536), b""))
            lengths = [int(line) for line in reply.partition(b"\r\n\r\n")[2].split()]
            self.assertGreater(len(lengths), 5)

            size = int(wait_until(lambda: FATAL.search(server.log()), "the message")[1])
            self.assertEqual(len(FATAL.findall(server.log())), 1)
            self.assertTrue(2 * lengths[-1] < size <= 2 * lengths[-1] + 64, (size, lengths[-1]))
            self.assertEqual(list(server.tmp.iterdir()), [])
            self.assertEqual(server.request("/next.kiv").text, "served")


if __name__ == "__main__":
    unittest.main()
