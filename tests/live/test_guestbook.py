"""The guest book among the examples, as its visitors and its attackers use it."""

import html
import re
import shutil
import unittest

from apache import CHECKOUT, ApacheTestCase
from test_uploads import END, MULTIPART, field, upload

PAGE = "/guestbook.kiv"
PASSWORD = "it's a \\secret"
PICTURE = b"\x89PNG\r\n\x1a\n" + bytes(range(256))


class Visitor:
    """Keeps the cookie, and the page that it saw last."""

    def __init__(self, server):
        self.server = server
        self.cookie = {}
        self.page = self._request().text

    def _request(self, body=None):
        response = self.server.request(PAGE, body, self.cookie | (MULTIPART if body else {}))
        for line in response.headers.get_all("Set-Cookie", []):
            self.cookie = {"Cookie": line.partition(";")[0]}
        return response

    def post(self, action, picture=None, **fields):
        """Returns the message on the page that follows."""
        fields = {"action": action, "token": re.search(r'name="token" value="(\w+)"', self.page)[1]} | fields
        body = b"".join(field(*pair) for pair in fields.items()) + (upload("picture", picture) if picture else b"")
        response = self._request(body + END)
        assert (response.status, response.text) == (303, ""), response
        self.page = self._request().text
        return re.search(r'role="status">(.*)</p>', self.page)[1]


class GuestBook(ApacheTestCase):
    CONF = "SetEnv GUESTBOOK_FOLDER {tmp}/book"
    MODULES = ("env",)
    FILES = {path.name: path.read_bytes() for path in (CHECKOUT / "examples").iterdir()}

    def setUp(self):
        self.storage = self.server.tmp / "book"
        shutil.rmtree(self.storage, ignore_errors=True)

    def member(self, name):
        visitor = Visitor(self.server)
        self.assertIn("account is ready", visitor.post("register", name=name, password=PASSWORD))
        return visitor

    def test_a_member_signs_and_everybody_reads(self):
        self.assertIn('href="guestbook.kiv"', self.server.request("/").text)
        text = '<script>alert("a\\b")</script> & Grüße'
        self.assertIn("Thank you", self.member("Ada").post("sign", PICTURE, text=text))

        page = Visitor(self.server).page
        self.assertIn(f"<p>{html.escape(text)}</p>", page)
        self.assertNotRegex(page, "Notice|Warning")
        picture = self.server.request("/" + re.search(r'<img src="(.*?)"', page)[1])
        self.assertEqual((picture.headers["Content-Type"], picture.body), ("image/png", PICTURE))
        self.assertEqual(sorted(path.name for path in self.server.site.iterdir()), sorted(self.FILES))
        self.assertFalse(any(b"secret" in path.read_bytes() for path in self.storage.iterdir()))

    def test_logging_out_and_in(self):
        ada = self.member("Ada")
        self.assertIn("logged out", ada.post("log out"))
        self.assertIn("log in first", ada.post("sign", text="Hello"))
        self.assertIn("taken", ada.post("register", name="ADA", password="another one"))
        self.assertIn("wrong", ada.post("log in", name="Ada", password="another one"))

        known_before = ada.cookie
        self.assertIn("Welcome back", ada.post("log in", name="ada", password=PASSWORD))
        self.assertIn("logged in as <b>Ada</b>", ada.page)
        self.assertNotIn("Welcome back", self.server.request(PAGE, headers=ada.cookie).text)
        self.assertNotIn("logged in as", self.server.request(PAGE, headers=known_before).text)

    def test_what_is_refused(self):
        eve = self.member("Eve")
        self.assertIn("expired", eve.post("sign", text="Forged", token="guess"))
        self.assertIn("must be a PNG", eve.post("sign", b"<?kiv echo 1;", text="</textarea>"))
        self.assertIn("required>&lt;/textarea&gt;</textarea>", eve.page)
        self.assertIn("Nobody has signed yet", eve.page)
        self.assertIn("A name has", eve.post("register", name="<b>", password=PASSWORD))
        for path, status in [(PAGE + "?picture=../book", 404), (PAGE + "?picture[]=", 404), ("/guestbook.inc", 403)]:
            self.assertEqual(self.server.request(path).status, status, path)

    def test_storage_that_others_can_enter_is_not_used(self):
        Visitor(self.server)
        self.storage.chmod(0o777)
        self.assertEqual(self.server.request(PAGE).status, 500)


if __name__ == "__main__":
    unittest.main()
