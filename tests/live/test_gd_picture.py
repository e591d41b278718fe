"""One picture drawn through Apache with every colour, drawing, copy and bitmap-font function, written in each
format to the response and to a file, and checked by kiv-gd-reference, which builds it again with libgd."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from apache import BUILD, PATIENCE, ApacheTestCase

REFERENCE = BUILD / "kiv-gd-reference"

# Two 4×5 characters from "a", one byte a pixel, in the little-endian layout.
FONT = struct.pack("<4i", 2, ord("a"), 4, 5) + bytes([
    0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1,
    1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 0,
])

TYPES = {"png": "image/png", "gif": "image/gif", "jpeg": "image/jpeg", "wbmp": "image/vnd.wap.wbmp",
         "gd": "image/gd", "gd2": "image/gd2"}

# Each step has its libgd counterpart, in the same order, in tests/live/gd_reference.cpp.
PICTURE = """<?kiv
$i = imagecreate(96, 64);
$white = imagecolorallocate($i, 255, 255, 255);
$red = imagecolorallocate($i, 220, 20, 30);
$blue = imagecolorallocate($i, 20, 40, 200);
$spare = imagecolorallocate($i, 1, 2, 3);
imagecolordeallocate($i, $spare);
$green = imagecolorallocate($i, 0, 150, 60);
$black = imagecolorresolve($i, 0, 0, 0);
$grey = imagecolorexact($i, 128, 128, 128) == -1 ? imagecolorallocate($i, 128, 128, 128) : -1;
imagecolorset($i, $grey, 120, 130, 140);
$rgb = imagecolorsforindex($i, $grey);
$yellow = imagecolorallocate($i, 250, 220, $rgb["blue"] - 140);
imageinterlace($i, 1);

imagerectangle($i, 24, 2, 40, 14, $black);
imagefilltoborder($i, 30, 8, $black, $yellow);
imagefilledrectangle($i, 2, 2, 20, 14, $red);
imagesetpixel($i, 5, 5, $white);
imagefill($i, 10, 8, $blue);
imageline($i, 0, 63, 95, 30, $blue);
imagedashedline($i, 0, 17, 95, 17, $green);
imagedashedline($i, 44, 40, 44, 2, $black);
imagedashedline($i, 50, 20, 60, 30, $red);
imagearc($i, 70, 10, 30, 16, 0, 270, $red);
imagearc($i, 70, 10, 20, 10, -90, 45, $blue);
imagepolygon($i, array(2, 20, 14, 20, 8, 30), 3, $black);
imagefilledpolygon($i, array(16, 20, 28, 22, 22, 32, 17, 28), 4, $green);
imagesetpixel($i, 95, 0, imagecolorclosest($i, 250, 0, 0));
imagesetpixel($i, 94, 0, imagecolorclosesthwb($i, 0, 0, 250));
imagesetpixel($i, 92, 2, imagecolorat($i, 30, 8));
imagesetpixel($i, 93, 2, $grey);
imagesetstyle($i, array($red, $red, $blue, IMG_COLOR_TRANSPARENT));
imageline($i, 0, 42, 40, 42, IMG_COLOR_STYLED);

$pen = imagecreate(2, 2);
imagecolorallocate($pen, 200, 0, 200);
imagesetbrush($i, $pen);
imageline($i, 46, 60, 60, 46, IMG_COLOR_BRUSHED);
imagedestroy($pen);
imageline($i, 62, 60, 76, 46, IMG_COLOR_BRUSHED);
$tile = imagecreate(2, 2);
imagecolorallocate($tile, 0, 0, 0);
imagesetpixel($tile, 1, 0, imagecolorallocate($tile, 255, 255, 255));
imagesetpixel($tile, 0, 1, 1);
imagesettile($i, $tile);
imagefilledrectangle($i, 78, 20, 85, 27, IMG_COLOR_TILED);
imagecopyresized($i, $tile, 2, 34, 0, 0, 8, 4, 2, 2);

$q = imagecreate(6, 4);
imagecolorallocate($q, 250, 10, 10);
imagefilledrectangle($q, 3, 0, 5, 3, imagecolorallocate($q, 10, 10, 250));
imagepalettecopy($q, $i);
imagecopy($i, $q, 88, 20, 0, 0, 6, 4);
$g = imagecreate(4, 3);
imagecolorallocate($g, 100, 150, 200);
imagegammacorrect($g, 1.0, 2.2);
imagecopy($i, $g, 88, 26, 0, 0, 4, 3);
$narrow = imagecreate(3, 8);
imagecolorallocate($narrow, 255, 255, 255);
imagesetpixel($narrow, 1, 4, imagecolorallocate($narrow, 0, 150, 60));
imagefill($narrow, 2, 7, imagecolorallocate($narrow, 220, 20, 30));
imagecopy($i, $narrow, 88, 32, 0, 0, 3, 8);
$m = imagecreate(5, 5);
imagecolorallocate($m, 255, 0, 255);
imageline($m, 0, 0, 4, 4, imagecolorallocate($m, 0, 255, 255));
imagecolortransparent($m, 1);
imagecopy($i, $m, 93, 61, 0, 0, 5, 5);
imagecopy($i, $m, -2, -3, 0, 0, 5, 5);
imagecopymerge($i, $m, 30, 46, 0, 0, 5, 5, 50);
imagecopymergegray($i, $m, 36, 46, 0, 0, 5, 5, 60);

$font = imageloadfont("font.bin");
imagestring($i, 2, 2, 50, "Kiv4", $black);
imagestringup($i, 1, 86, 62, "up", $blue);
imagechar($i, 5, 96 - imagefontwidth(5), 64 - imagefontheight(5), "Z", $red);
imagecharup($i, 3, 28, 62, "q", $green);
imagechar($i, 4, 52, 0, "&", $black);
imagestring($i, $font, 42, 56, "abba", $red);
imagecharup($i, $font, 60, 40, "b", $blue);
imagecolortransparent($i, $white);
imagecolortransparent($i, $grey);

$format = $_GET["format"];
header("Content-Type: " . $_GET["type"]);
$write = "image$format";
$write($i, "$_GET[folder]/picture.$format", 80);
$write($i, "", 80);
"""


class PictureTest(ApacheTestCase):
    FILES = {"picture.kiv": PICTURE, "font.bin": FONT}

    def test_each_format_holds_the_picture_that_libgd_builds_with_the_same_calls(self):
        pictures = tempfile.mkdtemp(prefix="kiv-gd-pictures-")
        self.addCleanup(shutil.rmtree, pictures)
        for format, type in TYPES.items():
            with self.subTest(format):
                response = self.server.request(f"/picture.kiv?format={format}&type={type}&folder={self.server.tmp}")
                self.assertEqual(response.headers["Content-Type"], type)
                self.assertEqual((self.server.tmp / f"picture.{format}").read_bytes(), response.body)
                with open(os.path.join(pictures, f"picture.{format}"), "wb") as file:
                    file.write(response.body)
        with open(os.path.join(pictures, "font.bin"), "wb") as file:
            file.write(FONT)
        checked = subprocess.run([REFERENCE, "--gtest_brief=1"], env={**os.environ, "KIV_GD_PICTURES": pictures},
                                 capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main()
