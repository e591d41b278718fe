"""The bar chart and the notes among the examples, through Apache: the picture as drawn, and the notes without a
database server and with a real one."""

import html
import re
import subprocess
import unittest

from apache import CHECKOUT, PATIENCE, Apache, ApacheTestCase
from databases import MariaDb

EXAMPLES = {path.name: path.read_bytes() for path in (CHECKOUT / "examples").iterdir()}
BAR = bytes([11, 92, 173])


def escaped(text):
    """As htmlspecialchars() writes it."""
    return html.escape(text, quote=False).replace('"', "&quot;")


def rows_of_png(image):
    """The RGB bytes of each row of pixels."""
    size = subprocess.run(["identify", "-format", "%w %h", "png:-"], input=image, capture_output=True, check=True,
                          timeout=PATIENCE).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run(["convert-im6.q16", "png:-", "-depth", "8", "rgb:-"], input=image, capture_output=True,
                         check=True, timeout=PATIENCE).stdout
    return [rgb[3 * width * y:3 * width * (y + 1)] for y in range(height)]


class Chart(ApacheTestCase):
    FILES = EXAMPLES

    def test_each_example_gets_a_bar_as_long_as_its_source_is_large(self):
        self.assertIn('href="chart.kiv"', self.server.request("/").text)
        page = self.server.request("/chart.kiv").text
        source, width, height, alt = re.search(r'<img src="([^"]+)" width="(\d+)" height="(\d+)"\s+alt="([^"]+)"',
                                               page).groups()
        sizes = {name: int(size) for name, size in re.findall(r"(\w+): (\d+) bytes", alt)}
        linked = re.findall(r'<li><a href="(\w+)\.kiv"', self.server.request("/").text)
        self.assertEqual(sizes, {name: len(EXAMPLES[f"{name}.kiv"]) for name in linked})

        picture = self.server.request("/" + html.unescape(source))
        self.assertEqual((picture.status, picture.headers["Content-Type"]), (200, "image/png"))
        rows = rows_of_png(picture.body)
        self.assertEqual((len(rows[0]) // 3, len(rows)), (int(width), int(height)))
        # The bars in the order of the alternative text, each measured along the middle of its row of pixels.
        lengths = [len(re.findall(re.escape(BAR), row)) for row in rows]
        bars = [lengths[y] for y in range(len(rows)) if lengths[y] and not lengths[y - 1]]
        self.assertEqual(len(bars), len(sizes))
        longest = max(bars)
        for (name, size), length in zip(sizes.items(), bars):
            self.assertLessEqual(abs(length - size / max(sizes.values()) * longest), 1, name)


class NotesWithoutAServer(ApacheTestCase):
    MODULES = ("env",)
    CONF = 'SetEnv NOTES_DATABASE "my<notes>"'
    FILES = EXAMPLES

    def test_the_page_says_how_to_name_a_server_and_tries_none(self):
        response = self.server.request("/notes.kiv")
        self.assertEqual(response.status, 200)
        for line in ["CREATE DATABASE my&lt;notes&gt;;", "mysql.default_host = localhost", "mysql.default_user = notes",
                     'mysql.default_password = "a password"', "KIVRC=~/kiv ./serve"]:
            self.assertIn(line, response.text)
        self.assertNotIn("Warning", response.text)
        self.assertNotIn("Notes:", self.server.log())
        self.assertIn('href="notes.kiv"', self.server.request("/").text)


class Notes(unittest.TestCase):
    """With the database of a real server, and in the folder "wrong" with a password that the server refuses."""

    @classmethod
    def setUpClass(cls):
        cls.db = cls.enterClassContext(MariaDb())
        ini = "\n".join(cls.db.default_settings())
        conf = f"SetEnv NOTES_DATABASE {cls.db.database}\n<Directory {{site}}/wrong>\n" \
               "    kiv_value mysql.default_password wrong\n</Directory>"
        files = EXAMPLES | {f"wrong/{name}": EXAMPLES[name] for name in ("notes.kiv", "layout.inc")}
        cls.server = cls.enterClassContext(Apache(ini, conf, files, modules=("env",)))

    def setUp(self):
        self.db.admin(f"DROP TABLE IF EXISTS {self.db.database}.notes")

    def kept(self):
        return self.db.admin(f"SELECT HEX(text) FROM {self.db.database}.notes ORDER BY id").split()

    def add(self, text):
        """The message that the page shows, or None after the redirect that follows a kept note."""
        text = text if isinstance(text, bytes) else text.encode()
        response = self.server.request("/notes.kiv", b"text=" + re.sub(rb"\W", lambda m: b"%%%02X" % m[0][0], text))
        if response.status == 303:
            self.assertEqual(response.headers["Location"], "notes.kiv")
            return None
        self.assertEqual(response.status, 200)
        return re.search(r'role="status">(.*)</p>', response.text)[1]

    def test_the_table_is_made_when_missing_and_notes_come_back_as_they_were_typed(self):
        self.assertIn("There are no notes yet.", self.server.request("/notes.kiv").text)
        self.assertEqual(self.kept(), [])
        texts = ["x' OR '1'='1", "\\'); DROP TABLE notes; --", '<script>alert("1 & 2")</script>', "Grüße, 你好",
                 "a\\\\b\"c'"]
        for text in texts:
            self.assertIsNone(self.add(f"  {text} \n"), text)
        self.assertEqual(self.kept(), [text.encode().hex().upper() for text in texts])
        page = self.server.request("/notes.kiv").text
        shown = re.findall(r"<tr><td>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d<td>(.*)", page)
        self.assertEqual(shown, [escaped(text) for text in reversed(texts)])

    def test_a_note_that_is_empty_or_too_long_is_refused(self):
        for text in ["", "   ", "n" * 501, "é" * 251]:
            self.assertEqual(self.add(text), "A note has 1 to 500 bytes.", len(text))
        for text in [b"\xff", b"a\xc3", b"\xc0\xaf"]:
            self.assertEqual(self.add(text), "A note must be UTF-8 text.", text)
        self.assertIsNone(self.add("é" * 250))
        self.assertEqual(self.kept(), ["C3A9" * 250])

    def test_a_server_that_refuses_the_page_puts_the_reason_in_the_log_only(self):
        page = self.server.request("/wrong/notes.kiv").text
        self.assertIn("<p>The notes are out of order.</p>", page)
        self.assertNotIn("Access denied", page)
        self.assertIn(f"Notes: cannot connect: Access denied for user '{self.db.user}'@'127.0.0.1'", self.server.log())


if __name__ == "__main__":
    unittest.main()
