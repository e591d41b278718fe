"""Text drawn through Apache with bitmap, TrueType and Type 1 fonts, and the fonts that scripts name relatively."""

import os
import pathlib
import struct
import subprocess
import unittest

from apache import PATIENCE, ApacheTestCase
from script_host import ScriptTest

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu")
NIMBUS = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"
CONVERT = "convert-im6.q16"
WIDTH, HEIGHT = 120, 60
COLOURS = [(255, 255, 255), (0, 0, 0), (40, 90, 200)]


def gd_file(width, height, colours):
    palette = b"".join(bytes([*colour, 0]) for colour in colours) + bytes(4 * (256 - len(colours)))
    return struct.pack(">HHHBHi", 65535, width, height, 0, len(colours), -1) + palette + bytes(width * height)


def rgb_of_gd(image):
    """The RGB bytes of each pixel of a 2.x GD palette image."""
    width, height = struct.unpack(">HH", image[2:6])
    palette = image[13:13 + 1024]
    return b"".join(palette[4 * index:4 * index + 3] for index in image[1037:1037 + width * height])


def rgb_of_png(image):
    return subprocess.run([CONVERT, "png:-", "-depth", "8", "rgb:-"], input=image, stdout=subprocess.PIPE, check=True,
                          timeout=PATIENCE).stdout


class TextTest(ApacheTestCase):
    FILES = {
        "canvas.gd": gd_file(WIDTH, HEIGHT, COLOURS),
        "sans/f.ttf": (DEJAVU / "DejaVuSans.ttf").read_bytes(),
        "serif/f.ttf": (DEJAVU / "DejaVuSerif.ttf").read_bytes(),
        "sans/box.kiv": '<?kiv echo implode(",", imagettfbbox(30, 0, "f.ttf", "Mm"));',
        "serif/box.kiv": '<?kiv echo implode(",", imagettfbbox(30, 0, "f.ttf", "Mm"));',
        "draw.kiv": f"""<?kiv
            $image = imagecreatefromgd("canvas.gd");
            imagestring($image, 3, 2, 2, "Kiv 4", 1);
            imagestringup($image, 1, 110, 50, "up", 2);
            imagettftext($image, 14, 10, 4, 40, 2, "{DEJAVU}/DejaVuSans.ttf", "Grey &#9731;");
            $font = imagepsloadfont("{NIMBUS}");
            imagepstext($image, "Type 1", $font, 16, 1, 0, 50, 56, 0, 0, 0, 16);
            $write = "image$_GET[format]";
            $write($image);""",
    }

    def test_text_reaches_the_response_as_drawn_in_every_request(self):
        for _ in range(2):  # the second finds its fonts in the caches
            png, gd = self.server.request_all(["/draw.kiv?format=png", "/draw.kiv?format=gd"])
            expected = rgb_of_gd(gd.body)
            self.assertEqual(rgb_of_png(png.body), expected)
            colours = {expected[i:i + 3] for i in range(0, len(expected), 3)}
            self.assertGreater(len(colours), 10, "the text is anti-aliased in both kinds of font")

    def test_each_script_finds_the_font_beside_it_under_the_same_relative_name(self):
        sans, serif, again = self.server.request_all(["/sans/box.kiv", "/serif/box.kiv", "/sans/box.kiv"])
        self.assertEqual(len(sans.text.split(",")), 8, sans.text)
        self.assertNotEqual(sans.text, serif.text)
        self.assertEqual(sans.text, again.text)


class EncodingFiles(ScriptTest):
    def test_an_encoding_file_is_read_only_when_it_is_a_regular_file(self):
        # Opening a FIFO would wait for a writer, beyond any time limit.
        os.mkfifo(self.site / "fifo.enc")
        output = self.run_scripts(f"""
            $f = imagepsloadfont("{NIMBUS}");
            show(imagepsencodefont($f, "fifo.enc"), imagepsencodefont($f, "/dev/zero"));""")
        self.assertEqual(output, "[Couldn't load encoding vector from fifo.enc]"
                                 "[Couldn't load encoding vector from /dev/zero]false false")


if __name__ == "__main__":
    unittest.main()
