"""The examples as a person uses them: in a real browser, headless Chromium, which types, clicks and chooses files."""

import os
import shutil
import struct
import tempfile
import unittest
import zlib

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.expected_conditions import staleness_of
from selenium.webdriver.support.wait import WebDriverWait

from apache import CHECKOUT, PATIENCE, ApacheTestCase


def png(width, height):
    """A picture of grey stripes, which the browser must be able to decode."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + bytes((x * 16) % 256 for x in range(width)) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    options.add_argument("--headless=new")
    options.add_argument(f"--user-data-dir={profile}")
    # Chromium's sandbox needs user namespaces that root does not get.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    browser = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    browser.set_page_load_timeout(PATIENCE)
    return browser


class InABrowser(ApacheTestCase):
    INI = "upload_max_filesize=2000"
    CONF = "SetEnv GUESTBOOK_FOLDER {tmp}/book"
    MODULES = ("env",)
    FILES = {path.name: path.read_bytes() for path in (CHECKOUT / "examples").iterdir()}

    def setUp(self):
        scratch = self.enterContext(tempfile.TemporaryDirectory())
        self.browser = start_browser(f"{scratch}/profile")
        self.addCleanup(self.browser.quit)
        self.files = scratch

    def file(self, name, content):
        path = os.path.join(self.files, name)
        with open(path, "wb") as file:
            file.write(content)
        return path

    def fill(self, **fields):
        for name, text in fields.items():
            element = self.browser.find_element(By.NAME, name)
            element.clear()
            element.send_keys(text)

    def press(self, label):
        """Returns once the page that the button asked for has replaced this one."""
        page = self.browser.find_element(By.TAG_NAME, "html")
        self.browser.find_element(By.XPATH, f"//button[normalize-space()='{label}']").click()
        # While the old page goes, Chromium may answer that the node is no longer in the document, rather than
        # that it is stale: the wait asks again.
        WebDriverWait(self.browser, PATIENCE, ignored_exceptions=[WebDriverException]).until(staleness_of(page))

    def status(self):
        return self.browser.find_element(By.CSS_SELECTOR, "[role=status]").text

    def test_the_guest_book(self):
        self.browser.get(self.server.url("/"))
        self.browser.find_element(By.LINK_TEXT, "guestbook.kiv").click()
        self.assertEqual(self.browser.title, "A guest book")

        self.fill(name="Grace", password="a long password")
        self.press("Create an account")
        self.assertEqual(self.status(), "Welcome! Your account is ready.")

        self.fill(text="Hello from a browser <3")
        self.browser.find_element(By.NAME, "picture").send_keys(self.file("stripes.png", png(30, 20)))
        self.press("Sign the book")
        self.assertEqual(self.status(), "Thank you for signing.")
        entry = self.browser.find_element(By.TAG_NAME, "article")
        self.assertIn("Grace", entry.text)
        self.assertIn("Hello from a browser <3", entry.text)
        picture = entry.find_element(By.TAG_NAME, "img")
        self.assertEqual(self.browser.execute_script("return arguments[0].naturalWidth", picture), 30)

        self.press("Log out")
        self.assertEqual(self.status(), "You have logged out.")
        self.assertIn("Hello from a browser <3", self.browser.find_element(By.TAG_NAME, "article").text)
        self.fill(name="Grace", password="a long password")
        self.press("Log in")
        self.assertEqual(self.status(), "Welcome back!")

    def test_a_file_too_large_for_the_upload_page(self):
        self.browser.get(self.server.url("/upload.kiv"))
        for content, shown in [
            (b"abc", "small.txt has 3 bytes and the MD5 sum 900150983cd24fb0d6963f7d28e17f72."),
            # The limit is judged after each block that is read, so the file crosses it by more than one.
            (b"x" * 20000, "No file was chosen, or it is too large."),
        ]:
            self.browser.find_element(By.NAME, "document").send_keys(self.file("small.txt", content))
            self.press("Send")
            self.assertEqual(self.browser.find_element(By.CSS_SELECTOR, "h1 + p").text, shown)

    def test_the_bar_chart_is_a_picture_that_the_browser_shows(self):
        self.browser.get(self.server.url("/"))
        self.browser.find_element(By.LINK_TEXT, "chart.kiv").click()
        chart = self.browser.find_element(By.TAG_NAME, "img")
        WebDriverWait(self.browser, PATIENCE).until(lambda _: chart.get_property("complete"))
        drawn = self.browser.execute_script("return [arguments[0].naturalWidth, arguments[0].naturalHeight]", chart)
        self.assertEqual(drawn, [int(chart.get_attribute(name)) for name in ("width", "height")])



if __name__ == "__main__":
    unittest.main()
