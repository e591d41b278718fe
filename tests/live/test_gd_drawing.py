"""A picture drawn with the colour, drawing and copy functions, written through Apache and decoded by ImageMagick."""

import unittest

from apache import ApacheTestCase
from test_gd_images import decoded

WIDTH, HEIGHT = 40, 30
WHITE, RED, BLUE, GREEN, BLACK, YELLOW, MAGENTA = (255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 160, 0), \
    (0, 0, 0), (255, 255, 0), (255, 0, 255)

DRAW = """<?kiv
$i = imagecreate(40, 30);
$white = imagecolorallocate($i, 255, 255, 255);
$red = imagecolorallocate($i, 255, 0, 0);
$blue = imagecolorallocate($i, 0, 0, 255);
$green = imagecolorallocate($i, 0, 160, 0);
$black = imagecolorexact($i, 0, 0, 0) == -1 ? imagecolorallocate($i, 0, 0, 0) : -1;
$yellow = imagecolorresolve($i, 255, 255, 0);
imagefilledrectangle($i, 9, 7, 2, 2, $red);
imagefill($i, 3, 3, $blue);
imageline($i, 39, 12, -100000, 12, $blue);
imagedashedline($i, 0, 15, 39, 15, $green);
imagerectangle($i, 30, 10, 20, 2, $black);
imagefilltoborder($i, 25, 5, $black, $yellow);
imagepolygon($i, array(32, 20, 36, 20, 36, 23, 32, 23), 4, $black);
imagesetpixel($i, 0, 29, imagecolorclosest($i, 250, 10, 10));
imagesetstyle($i, array($red, $red, IMG_COLOR_TRANSPARENT));
imageline($i, 0, 27, 9, 27, IMG_COLOR_STYLED);
$magenta = imagecreate(4, 4);
imagecolorallocate($magenta, 255, 0, 255);
imagecopy($i, $magenta, 37, 27, 0, 0, 4, 4);
imagecopymerge($i, $magenta, 12, 25, 0, 0, 2, 2, 100);
$checks = imagecreate(2, 2);
imagecolorallocate($checks, 0, 0, 0);
imagesetpixel($checks, 1, 0, imagecolorallocate($checks, 255, 255, 255));
imagesetpixel($checks, 0, 1, 1);
imagecopyresized($i, $checks, 0, 18, 0, 0, 8, 4, 2, 2);
imagecolortransparent($i, $white);
imagecolortransparent($i, -1);
header("Content-Type: image/png");
imagepng($i, "drawn.png");
imagepng($i);
"""


def expected_picture():
    picture = [[WHITE] * WIDTH for _ in range(HEIGHT)]

    def fill(x1, y1, x2, y2, colour):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                picture[y][x] = colour

    fill(2, 2, 9, 7, BLUE)
    fill(0, 12, WIDTH - 1, 12, BLUE)
    for x in range(WIDTH):
        if x % 8 in (7, 0, 1, 2):
            picture[15][x] = GREEN
    fill(20, 2, 30, 10, BLACK)
    fill(21, 3, 29, 9, YELLOW)
    fill(32, 20, 36, 23, BLACK)
    fill(33, 21, 35, 22, WHITE)
    picture[29][0] = RED
    for x in range(10):
        if x % 3 != 2:
            picture[27][x] = RED
    fill(37, 27, 39, 29, MAGENTA)
    fill(12, 25, 13, 26, MAGENTA)
    fill(0, 18, 3, 19, BLACK)
    fill(4, 18, 7, 19, WHITE)
    fill(0, 20, 3, 21, WHITE)
    fill(4, 20, 7, 21, BLACK)
    return b"".join(bytes(colour) for row in picture for colour in row)


class DrawingTest(ApacheTestCase):
    FILES = {"draw.kiv": DRAW}

    def test_the_picture_reaches_the_response_and_the_file(self):
        response = self.server.request("/draw.kiv")
        self.assertEqual(response.headers["Content-Type"], "image/png")
        self.assertEqual(decoded(response.body, "png"), expected_picture())
        self.assertEqual((self.server.site / "drawn.png").read_bytes(), response.body)


if __name__ == "__main__":
    unittest.main()
