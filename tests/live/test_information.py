"""The information page as the server sends it, and the browser capabilities that are read as it starts."""

import base64
import re
import unittest

from apache import Apache, ApacheTestCase


class InformationPage(ApacheTestCase):
    INI = "register_globals=1"
    MODULES = ("setenvif",)
    CONF = 'SetEnvIf Authorization "(.*)" HTTP_AUTHORIZATION=$1'
    FILES = {"info.kiv": "<?kiv kivinfo();"}

    def test_its_images_and_its_credits_link_are_answered(self):
        addresses = re.findall(r'"(/info\.kiv\?=[^"]*)"', self.server.request("/info.kiv").text)
        self.assertEqual([self.server.request(address).body[:6] for address in addresses],
                         [b"GIF89a", b"GIF89a", b"<html>"])

    def test_it_shows_neither_the_password_nor_the_markup_of_a_request(self):
        login = base64.b64encode(b"visitor:sesame").decode()
        headers = {"Authorization": f"Basic {login}", "Cookie": "a[<script>]=<script>", "X-Note": "<script>"}
        page = self.server.request('/info.kiv/"><script>?b[]=<script>', headers=headers).text
        self.assertIn("visitor", page)
        for unwanted in "sesame", login, "<script>":
            self.assertNotIn(unwanted, page)


class BrowserCapabilities(unittest.TestCase):
    def test_an_unreadable_file_is_logged_and_matches_nothing(self):
        with Apache(ini="browscap={tmp}/none.ini") as server:
            self.assertEqual(server.run("<?kiv var_dump(get_browser('a'));").text, "bool(false)\n")
            self.assertIn(f"Cannot open '{server.tmp}/none.ini' for reading", server.log())


if __name__ == "__main__":
    unittest.main()
