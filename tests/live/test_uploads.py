"""Uploads: their bytes, their limits, and bodies that are malformed or break off."""

import hashlib
import http.client
import pathlib
import random
import re
import socket
import unittest

from apache import ApacheTestCase, Response

BLOCK = 5119
MULTIPART = {"Content-Type": "multipart/form-data; boundary=BOUNDARY"}
END = b"--BOUNDARY--\r\n"
REPORT = """<?kiv
    foreach ($_POST as $name => $value) echo "$name=$value\\n";
    foreach ($_FILES as $name => $file) {
        echo "$name: error $file[error], $file[size] bytes", $file["error"] ? "" : ", " . md5_file($file["tmp_name"]), "\\n";
    }
"""


def part(disposition, content):
    return f"--BOUNDARY\r\nContent-Disposition: form-data; {disposition}\r\n\r\n".encode() + content + b"\r\n"


def field(name, value):
    return part(f'name="{name}"', value.encode())


def upload(name, content):
    return part(f'name="{name}"; filename="{name}.bin"', content)


def stored(name, content):
    return f"{name}: error 0, {len(content)} bytes, {hashlib.md5(content).hexdigest()}"


class Uploads(ApacheTestCase):
    INI = "display_startup_errors=1\nupload_tmp_dir={tmp}\nupload_max_filesize=100000\npost_max_size=4M"
    CONF = """
        LimitRequestBody 0
        <Directory {site}/large>
            kiv_admin_value post_max_size 200M
            kiv_value upload_max_filesize 200M
        </Directory>
        <Directory {site}/homeless>
            kiv_admin_value upload_tmp_dir /nowhere
            kiv_admin_flag safe_mode On
        </Directory>
    """
    FILES = {"report.kiv": REPORT}

    def tearDown(self):
        self.assertEqual(self.server.request("/report.kiv").text, "")
        self.assertEqual(list(self.server.tmp.iterdir()), [])

    def lines_of(self, response):
        return [re.sub(r"^Warning: (.*) in Unknown on line 0$", r"\1", line) for line in response.text.splitlines() if line]

    def post(self, body, headers=MULTIPART):
        return self.lines_of(self.server.request("/report.kiv", body, headers))

    def post_and_break_off(self, body, length, content_type=MULTIPART["Content-Type"]):
        head = f"POST /report.kiv HTTP/1.0\r\nContent-Type: {content_type}\r\nContent-Length: {length}\r\n\r\n"
        with self.server.connect() as client:
            client.sendall(head.encode() + body)
            client.shutdown(socket.SHUT_WR)
            response = http.client.HTTPResponse(client)
            response.begin()
            return self.lines_of(Response.of(response))

    def test_bytes_that_resemble_the_boundary_survive_at_every_offset(self):
        pieces = [b"\r", b"\n", b"\r\n--", b"\r\n--BOUNDAR", b"--BOUNDARY"[1:], b"\0", b"x"]
        chance = random.Random(1)
        sizes = [*range(4), *range(BLOCK - 15, BLOCK + 15), *(chance.randrange(70000) for _ in range(40))]
        contents = [b"".join(chance.choices(pieces, k=size))[:size].replace(b"\n--BOUNDARY", b"\n--BOUNDARy") for size in sizes]
        body = b"".join(upload(f"f{i}", content) for i, content in enumerate(contents)) + END
        self.assertEqual(self.post(body), [stored(f"f{i}", content) for i, content in enumerate(contents)])

    def test_limits_are_tested_before_each_block(self):
        body = upload("early", bytes(3 * BLOCK)) + upload("huge", bytes(20 * BLOCK + 1)) + field("MAX_FILE_SIZE", "10")
        body += upload("within", bytes(BLOCK)) + upload("beyond", bytes(BLOCK + 1)) + field("last", "read") + END
        self.assertEqual(self.post(body), [
            "upload_max_filesize of 100000 bytes exceeded - file [huge=huge.bin] not saved",
            "MAX_FILE_SIZE of 10 bytes exceeded - file [beyond=beyond.bin] not saved",
            "MAX_FILE_SIZE=10",
            "last=read",
            stored("early", bytes(3 * BLOCK)),
            "huge: error 1, 0 bytes",
            stored("within", bytes(BLOCK)),
            "beyond: error 2, 0 bytes",
        ])

    def test_malformed_bodies(self):
        body = field("a", "1") + part('filename="nameless"', b"") + upload("later", b"") + END
        self.assertEqual(self.post(body), ["File Upload Mime headers garbled", "a=1"])
        for parameter, problem in [("", "Missing"), ("; boundary", "Missing"), ('; boundary="open', "Invalid")]:
            self.assertEqual(self.post(body, {"Content-Type": "multipart/form-data" + parameter}),
                             [f"{problem} boundary in multipart/form-data POST data"])

    def test_an_oversized_body_is_not_read(self):
        for length, shown in [(5000000, 5000000), (2**32 + 100, 2**31 - 1)]:
            self.assertEqual(self.post_and_break_off(upload("a", b"1") + END, length),
                             [f"POST Content-Length of {shown} bytes exceeds the limit of 4194304 bytes"])
        self.assertRegex(self.post(upload("a", bytes(30 << 20)) + END)[0], "^POST Content-Length of 314")

    def test_only_the_parts_that_a_boundary_closes_count(self):
        body = field("a", "1") + upload("whole", b"data") + upload("cut", bytes(20000))
        self.assertEqual(self.post(body), ["a=1", stored("whole", b"data")])
        self.assertEqual(self.post_and_break_off(body, 50000), ["a=1", stored("whole", b"data")])
        self.assertEqual(self.post_and_break_off(b"a=1&b=2", 100, "application/x-www-form-urlencoded"), [])

    def test_a_fatal_error_leaves_no_file_and_a_moved_one_stays(self):
        script = '<?kiv move_uploaded_file($_FILES["a"]["tmp_name"], "kept"); nothing();'
        self.server.run(script, body=upload("a", b"data") + upload("b", b"") + END, headers=MULTIPART)
        self.assertEqual((self.server.site / "kept").read_bytes(), b"data")

    def test_tmpdir_stands_in_for_a_missing_folder(self):
        script = '<?kiv echo $_FILES["a"]["tmp_name"], " "; readfile($_FILES["a"]["tmp_name"]);'
        response = self.server.run(script, folder="homeless", body=upload("a", b"data") + END, headers=MULTIPART)
        self.assertRegex(response.text, rf"^{self.server.tmp}/kiv\w{{6}} data$")

    def test_a_hundred_megabytes_take_no_memory(self):
        def peak_kilobytes_after(size):
            script = '<?kiv echo filesize($_FILES["a"]["tmp_name"]), " ", getmypid();'
            response = self.server.run(script, folder="large", body=upload("a", bytes(size)) + END, headers=MULTIPART)
            stored_size, process = response.text.split()
            self.assertEqual(int(stored_size), size)
            return int(re.search(r"VmHWM:\s*(\d+)", pathlib.Path(f"/proc/{process}/status").read_text())[1])

        before = peak_kilobytes_after(1 << 20)
        self.assertLess(peak_kilobytes_after(100 << 20) - before, 4096)


if __name__ == "__main__":
    unittest.main()
