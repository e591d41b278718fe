"""Images written to the response through Apache, decoded by ImageMagick, and images read from http:// peers."""

import struct
import subprocess
import unittest

from apache import PATIENCE, ApacheTestCase
from peers import PeerTest

WIDTH, HEIGHT = 6, 4
COLOURS = [(255, 0, 0), (0, 128, 255), (10, 20, 30), (255, 255, 255)]
PIXELS = bytes((x * y + x) % len(COLOURS) for y in range(HEIGHT) for x in range(WIDTH))


def gd_file(width, height, colours, transparent, pixels):
    """The 2.x GD layout of a palette image."""
    palette = b"".join(bytes([*colour, 0]) for colour in colours) + bytes(4 * (256 - len(colours)))
    return struct.pack(">HHHBHi", 65535, width, height, 0, len(colours), transparent) + palette + pixels


# ImageMagick's converter under Debian's own name for it.
CONVERT = "convert-im6.q16"


def decoded(image, kind):
    """The RGB bytes of each pixel, as ImageMagick reads the file."""
    return subprocess.run([CONVERT, f"{kind}:-", "-depth", "8", "rgb:-"], input=image, stdout=subprocess.PIPE, check=True,
                          timeout=PATIENCE).stdout


def size_of(image, kind):
    return subprocess.run(["identify", "-format", "%w %h", f"{kind}:-"], input=image, stdout=subprocess.PIPE,
                          check=True, timeout=PATIENCE).stdout.decode()


class ResponseTest(ApacheTestCase):
    FILES = {
        "a.gd": gd_file(WIDTH, HEIGHT, COLOURS, -1, PIXELS),
        "write.kiv": """<?kiv
            $image = imagecreatefromgd("a.gd");
            $write = "image$_GET[format]";
            if (isset($_GET["type"])) header("Content-Type: $_GET[type]");
            if (isset($_GET["folder"])) $write($image, "$_GET[folder]/$_GET[format].out");
            isset($_GET["quality"]) ? $write($image, "", $_GET["quality"]) : $write($image);""",
        "read.kiv": """<?kiv
            $read = "imagecreatefrom$_GET[format]";
            imagegd($read("$_GET[folder]/$_GET[format].out"));""",
    }

    def write(self, format, query=""):
        return self.server.request(f"/write.kiv?format={format}&type=image/{format}{query}")

    def test_each_format_reaches_the_response_with_the_scripts_own_type(self):
        expected = b"".join(bytes(COLOURS[index]) for index in PIXELS)
        for format in "png", "gif":
            with self.subTest(format):
                response = self.write(format)
                self.assertEqual(response.headers["Content-Type"], f"image/{format}")
                self.assertEqual(decoded(response.body, format), expected)
        # the foreground is the first colour whose red is 0, which WBMP shows black; all else is white
        wbmp = self.write("wbmp").body
        self.assertEqual(decoded(wbmp, "wbmp"), b"".join(bytes(3 * [0 if i == 1 else 255]) for i in PIXELS))
        self.assertEqual(size_of(self.write("jpeg", "&quality=90").body, "jpeg"), f"{WIDTH} {HEIGHT}")
        self.assertEqual(self.server.request("/write.kiv?format=gd").headers["Content-Type"], "text/html")

    def test_the_file_and_the_response_hold_the_same_bytes_which_read_back(self):
        for format in "png", "gif", "jpeg", "wbmp", "gd", "gd2":
            with self.subTest(format):
                body = self.write(format, f"&folder={self.server.tmp}").body
                self.assertTrue(body)
                self.assertEqual((self.server.tmp / f"{format}.out").read_bytes(), body)
                if format not in ("jpeg", "wbmp"):
                    read = self.server.request(f"/read.kiv?format={format}&folder={self.server.tmp}").body
                    self.assertEqual(read, self.FILES["a.gd"])


    def test_what_libgd_says_goes_to_the_error_log_only(self):
        response = self.server.run('<?kiv var_dump(imagecreatefromstring("\\xff\\xd8\\xff\\xe0 junk"));')
        self.assertTrue(response.text.endswith("bool(false)\n"), response.text)
        self.assertNotIn("gd-jpeg", response.text)
        self.assertIn("GD Warning: gd-jpeg: JPEG library reports unrecoverable error: JPEG datastream contains no "
                      "image", self.server.log())


class UrlTest(PeerTest):
    def served(self, body):
        def talk(connection):
            connection.recv(4096)
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n" + body)

        return f"http://me:secret@127.0.0.1:{self.serve(talk)}/a.gif"

    def test_a_url_is_read_whole_and_each_failure_has_its_warning(self):
        (self.site / "a.gd").write_bytes(gd_file(WIDTH, HEIGHT, COLOURS, 2, PIXELS))
        gif = self.run_scripts('imagegif(imagecreatefromgd("a.gd"));').encode("latin-1")
        urls = [self.served(gif), self.served(b""), self.served(b"GIF89a junk"),
                f"http://127.0.0.1:{self.refusing_port()}/a.gif"]
        printed = self.run_scripts(f"""$urls = array("{'", "'.join(urls)}");
            show(imagesx(imagecreatefromgif($urls[0])), imagecreatefromgif($urls[1]), imagecreatefromgif($urls[2]));
            show(imagecreatefromgif($urls[3]));""")
        shown = [url.replace("me:secret", "...") for url in urls]
        self.assertEqual(printed, f"[imagecreatefromgif: Cannot read image data]"
                                  f"[imagecreatefromgif: '{shown[2]}' is not a valid GIF file]{WIDTH} false false "
                                  f"[kiv_hostconnect: connect failed][imagecreatefromgif: Unable to open '{shown[3]}' "
                                  f"for reading]false")


if __name__ == "__main__":
    unittest.main()
