"""The information page as the server sends it, and the browser capabilities that are read as it starts."""

import base64
import html
import os
import re
import subprocess
import time
import unittest

from apache import APACHE, BUILD, CHECKOUT, Apache, ApacheTestCase

ROW = re.compile(r'<td bgcolor="#ccccff" ><b>(.*?)</b></td><td align="left">(.*?)</td></tr>')
TRUTHS = ("System", "Build Date", "Configure Command", "Apache Version", "Hostname:Port")


def rows(page):
    """The first value of each label in the page's tables of two columns."""
    found = {}
    for label, value in ROW.findall(page):
        found.setdefault(html.unescape(label), html.unescape(value))
    return found


def build_date():
    """The date of the build's source, which the build takes from its last commit."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or subprocess.run(
        ["git", "-C", CHECKOUT, "log", "-1", "--format=%ct"], capture_output=True, text=True, check=True).stdout
    return time.strftime("%b %e %Y %H:%M:%S", time.gmtime(int(epoch)))


def configure_command():
    """The build type and the project's options, as the build's cache holds them."""
    cache = (BUILD / "CMakeCache.txt").read_text()
    settings = re.findall(r"(?m)^(CMAKE_BUILD_TYPE):\w+=(.+)$", cache)
    settings += sorted(re.findall(r"(?m)^(KIV_\w+):(?!INTERNAL)\w+=(.*)$", cache))
    return " 'cmake'" + "".join(f" '-D{name}={value}'" for name, value in settings)


class InformationPage(ApacheTestCase):
    INI = "register_globals=1"
    MODULES = ("setenvif",)
    CONF = 'SetEnvIf Authorization "(.*)" HTTP_AUTHORIZATION=$1'
    FILES = {"info.kiv": "<?kiv kivinfo();"}

    def test_its_images_and_its_credits_link_are_answered(self):
        addresses = re.findall(r'"(/info\.kiv\?=[^"]*)"', self.server.request("/info.kiv").text)
        self.assertEqual([self.server.request(address).body[:6] for address in addresses],
                         [b"GIF89a", b"GIF89a", b"<html>"])

    def test_it_tells_of_this_machine_this_build_and_this_server(self):
        response = self.server.request("/info.kiv", headers={"Host": "elsewhere.example:81"})
        found = rows(response.text)
        self.assertEqual({label: found.get(label) for label in TRUTHS}, {
            "System": " ".join(os.uname()),
            "Build Date": build_date(),
            "Configure Command": configure_command(),
            "Apache Version": response.headers["Server"],
            "Hostname:Port": f"127.0.0.1:{self.server.port}",
        })
        served_version = subprocess.run([APACHE, "-v"], capture_output=True, text=True, check=True).stdout
        self.assertEqual(found["Apache Version"].split()[0], re.search(r"Server version: (\S+)", served_version)[1])

    def test_the_exif_module_tells_what_it_reads(self):
        found = rows(self.server.request("/info.kiv").text)
        labels = ("EXIF Support", "EXIF Version", "Supported EXIF Version", "Supported filetypes")
        self.assertEqual([found.get(label) for label in labels], ["enabled", "1.2", "0210", "JPEG,TIFF"])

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
