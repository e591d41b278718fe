"""The pdf module's images, masks and thumbnails, and its PDI functions, read back by real PDF readers."""

import functools
import os
import re
import struct
import subprocess
import unittest
import zlib

from apache import ApacheTestCase
from pdf_readers import pixels, read_pdf, tool_output
from test_pdf_documents import PdfTest

# ImageMagick's converter under Debian's own name for it.
CONVERT = "convert-im6.q16"
RED, GREEN, BLUE, BLACK, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0), (255, 255, 255)

# Images of 64 by 32 pixels of one colour: the file, how ImageMagick draws it, the opener, the row that
# `pdfimages -list` gives for it (width, height, colour, components, bits, encoding), and its colour on the page.
IMAGES = [
    ("rgb.jpg", ["xc:red", "jpg:"], "jpeg", "64 32 rgb 3 8 jpeg", RED),
    ("gray.jpg", ["xc:black", "-colorspace", "Gray", "jpg:"], "jpeg", "64 32 gray 1 8 jpeg", BLACK),
    # Adobe's CMYK is inverted; read as it is, red would come out cyan.
    ("cmyk.jpg", ["xc:red", "-colorspace", "CMYK", "jpg:"], "jpeg", "64 32 cmyk 4 8 jpeg", RED),
    ("progressive.jpg", ["xc:blue", "-interlace", "JPEG", "jpg:"], "jpeg", "64 32 rgb 3 8 jpeg", BLUE),
    ("palette.png", ["xc:blue", "png8:"], "png", "64 32 index 1 8 image", BLUE),
    ("gray.png", ["xc:#888888", "-colorspace", "Gray", "-depth", "4", "png:"], "png", "64 32 gray 1 4 image",
     (136, 136, 136)),
    ("rgb.png", ["xc:red", "png24:"], "png", "64 32 rgb 3 8 image", RED),
    ("sixteen.png", ["xc:#00ff00", "-depth", "16", "png48:"], "png", "64 32 rgb 3 8 image", GREEN),
    ("alpha.png", ["xc:blue", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "png32:"],
     "png", "64 32 rgb 3 8 image", BLUE),
    ("interlaced.png", ["xc:red", "-interlace", "PNG", "png24:"], "png", "64 32 rgb 3 8 image", RED),
    ("image.gif", ["xc:green", "gif:"], "gif", "64 32 index 1 8 image", (0, 128, 0)),
    ("rgb.tif", ["xc:blue", "tif:"], "tiff", "64 32 rgb 3 8 image", BLUE),
    ("gray.tif", ["xc:black", "-colorspace", "Gray", "-compress", "Zip", "tif:"], "tiff", "64 32 gray 1 8 image", BLACK),
    ("fax.tif", ["xc:black", "-monochrome", "-compress", "Group4", "tif:"], "tiff", "64 32 gray 1 8 image", BLACK),
    ("cmyk.tif", ["xc:red", "-colorspace", "CMYK", "-depth", "8", "tif:"], "tiff", "64 32 rgb 3 8 image", RED),
]


def made(drawing, size="64x32"):
    *options, output = drawing
    return subprocess.run([CONVERT, "-size", size, *options, f"{output}-"], check=True, stdout=subprocess.PIPE,
                          timeout=60).stdout


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def tiff_declaring(width, height):
    """An uncompressed gray TIFF whose one strip holds a single byte."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 8),
               (277, 3, 1), (278, 4, height), (279, 4, 1)]
    directory = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
        for tag, kind, value in entries) + struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", 9) + b"\0" + directory


def with_frame(jpeg, marker=None, precision=None, size=None):
    """The JPEG with its frame marker, sample precision or size changed."""
    at = next(i for i in range(2, len(jpeg)) if jpeg[i] == 0xFF and jpeg[i + 1] in (0xC0, 0xC1, 0xC2))
    data = bytearray(jpeg)
    if marker is not None:
        data[at + 1] = marker
    if precision is not None:
        data[at + 4] = precision
    if size is not None:
        data[at + 5:at + 9] = struct.pack(">HH", *size)
    return bytes(data)


BYTES = """function bytes($name) { $file = fopen($name, "r"); $data = fread($file, 100000); fclose($file); return $data; }
"""


def placed(images, opener_of=lambda image: f"pdf_open_{image[2]}($p, '{image[0]}')"):
    """Opens each image and places it in a grid of four columns, 64 by 32 points a cell."""
    return "".join(f"$i = {opener_of(image)}; echo $i, ' '; pdf_place_image($p, $i, {10 + n % 4 * 70}, "
                   f"{10 + n // 4 * 40}, 1);\n" for n, image in enumerate(images))


def colour_at(page, n):
    """The colour in the middle of the nth cell of `placed`, on a page 400 points high."""
    _, _, rows = page
    return rows[400 - (10 + n // 4 * 40 + 16)][10 + n % 4 * 70 + 32]


def near(colour, wanted):
    return all(abs(a - b) <= 40 for a, b in zip(colour, wanted))


def image_rows(document):
    """The columns width, height, colour, components, bits and encoding of `pdfimages -list`, a row each."""
    lines = tool_output(document, "pdfimages", "-list").splitlines()[2:]
    return [" ".join(line.split()[3:9]) for line in lines]


@functools.cache
def fixtures():
    """The files of IMAGES; CCITT data and a PNG mask, each black on the left and white on the right; a GIF of a
    red and a blue pixel; and a red GIF with one transparent pixel."""
    files = {name: made(drawing) for name, drawing, *_ in IMAGES}
    files["black.g4"] = made(["xc:black", "xc:white", "+append", "-monochrome", "group4:"], "32x32")
    files["mask.png"] = made(["xc:black", "xc:white", "+append", "-monochrome", "png:"], "32x32")
    files["two.gif"] = made(["xc:red", "xc:blue", "+append", "gif:"], "1x1")
    files["hole.gif"] = made(["xc:red", "-fill", "white", "-draw", "point 0,0", "-transparent", "white", "gif:"])
    return files


class Images(PdfTest):
    FIXTURES = {}

    @classmethod
    def setUpClass(cls):
        cls.FIXTURES = fixtures()

    def setUp(self):
        super().setUp()
        for name, data in self.FIXTURES.items():
            (self.site / name).write_bytes(data)

    def test_each_kind_of_file_keeps_its_size_colours_and_encoding(self):
        output, document = self.document(placed(IMAGES))
        self.assertEqual(output, " ".join(str(n) for n in range(1, len(IMAGES) + 1)))
        self.assertEqual(image_rows(document), [row for *_, row, _ in IMAGES])
        page = pixels(document)
        for n, (name, *_, colour) in enumerate(IMAGES):
            with self.subTest(name):
                self.assertTrue(near(colour_at(page, n), colour), colour_at(page, n))

    def test_ccitt_data_raw_samples_and_gd_images(self):
        (self.site / "reversed.g4").write_bytes(bytes(int(f"{b:08b}"[::-1], 2) for b in self.FIXTURES["black.g4"]))
        openers = [
            "pdf_open_ccitt($p, 'black.g4', 64, 32, 0, -1, 0)",
            "pdf_open_ccitt($p, 'reversed.g4', 64, 32, 1, -1, 0)",
            # the same data with the opposite sense of black
            "pdf_open_ccitt($p, 'black.g4', 64, 32, 0, -1, 1)",
            "pdf_open_image($p, 'ccitt', 'memory', bytes('black.g4'), 1000, 64, 32, 1, 1, "
            "' /K -1 /BlackIs1 false /EncodedByteAlign false ')",
            # the frame gives the size, whatever the arguments say
            "pdf_open_image($p, 'jpeg', 'memory', bytes('rgb.jpg'), 100000, 1, 1, 1, 1, '')",
        ]
        output, document = self.document(BYTES + placed([(opener,) for opener in openers], lambda image: image[0]) + """
            // two pixels, the first red and the second blue; the length leaves out the bytes after them
            $raw = pdf_open_image($p, 'raw', 'memory', "\\xff\\0\\0\\0\\0\\xffzzz", 6, 2, 1, 3, 8, '');
            $gd = pdf_open_memory_image($p, imagecreatefromgif('two.gif'));
            pdf_place_image($p, $raw, 10, 250, 32);
            pdf_place_image($p, $gd, 10, 300, 32);
            show($raw, $gd);""")
        self.assertEqual(output, "1 2 3 4 5 6 7")
        self.assertEqual(image_rows(document), ["64 32 gray 1 1 ccitt"] * 4 + ["64 32 rgb 3 8 jpeg"] +
                         ["2 1 rgb 3 8 image"] * 2)
        page = pixels(document)
        _, _, rows = page
        # The left half of each CCITT image is black, the right one white.
        halves = [tuple(rows[400 - (10 + n // 4 * 40 + 16)][10 + n % 4 * 70 + x] for x in (16, 48)) for n in range(4)]
        self.assertEqual(halves, [(BLACK, WHITE), (BLACK, WHITE), (WHITE, BLACK), (BLACK, WHITE)])
        self.assertTrue(near(colour_at(page, 4), RED))
        self.assertEqual([rows[400 - 266][20], rows[400 - 266][60], rows[400 - 316][20], rows[400 - 316][60]],
                         [RED, BLUE, RED, BLUE])

    def test_masks_colour_keys_and_thumbnails(self):
        output, document = self.document("""
            $first = pdf_open_png($p, 'rgb.png');
            $mask = pdf_open_image_file($p, 'png', 'mask.png', 'mask', 0);
            $masked = pdf_open_image_file($p, 'jpeg', 'rgb.jpg', 'masked', $mask);
            $keyed = pdf_open_gif($p, 'hole.gif');
            show($first, $mask, $masked, $keyed, pdf_get_image_width($p, $mask), pdf_get_image_height($p, $keyed));
            pdf_place_image($p, $masked, 10, 10, 1);
            pdf_add_thumbnail($p, $first);
            pdf_close_image($p, $first);
            show(pdf_open_image_file($p, 'jpeg', 'rgb.jpg', 'mask', 0));
        """)
        self.assertEqual(output, "1 2 3 4 64 32 [Internal PDFlib warning: A mask must have one bit]false")
        self.assertEqual(image_rows(document), ["64 32 rgb 3 8 jpeg", "64 32 - 1 1 image"])
        self.assertRegex(document, rb"/Thumb \d+ 0 R")
        self.assertRegex(document, rb"/Indexed/DeviceRGB 1<FF0000[0-9A-F]{6}>\]/Mask\[1 1\]")
        _, _, rows = pixels(document)
        # The mask's left half is 0, where the image is painted; the page shows through the right half.
        self.assertEqual((near(rows[400 - 26][26], RED), rows[400 - 26][58]), (True, WHITE))

    def test_resolutions_come_from_the_files(self):
        densities = {"inch.jpg": ["-units", "PixelsPerInch", "-density", "300", "xc:red", "jpg:"],
                     "centimetre.jpg": ["-units", "PixelsPerCentimeter", "-density", "100", "xc:red", "jpg:"],
                     "metre.png": ["-units", "PixelsPerCentimeter", "-density", "50", "xc:red", "png24:"],
                     "inch.tif": ["-units", "PixelsPerInch", "-density", "150x75", "xc:red", "tif:"]}
        for name, drawing in densities.items():
            (self.site / name).write_bytes(made(drawing))
        output, _ = self.document("""
            foreach (array('inch.jpg', 'centimetre.jpg', 'metre.png', 'inch.tif', 'rgb.png') as $name) {
                $i = pdf_open_image_file($p, substr($name, -3) == 'jpg' ? 'jpeg' : (substr($name, -3) == 'tif' ? 'tiff' : 'png'), $name);
                show(pdf_get_value($p, 'resx', $i), pdf_get_value($p, 'resy', $i));
            }""")
        # 100 dots a centimetre are 254 an inch; a PNG holds 5000 a metre, 127 an inch.
        self.assertEqual(output, "300 300 254 254 127 127 150 75 0 0")

    def test_files_that_cannot_be_images_give_the_warning(self):
        png, jpeg, gif, tiff = (self.FIXTURES[name] for name in ("rgb.png", "rgb.jpg", "image.gif", "rgb.tif"))
        header_end = png.index(b"IDAT") - 4
        files = {
            "huge.png": png[:16] + struct.pack(">II", 100000, 100000) + png[24:29] +
                        struct.pack(">I", zlib.crc32(b"IHDR" + struct.pack(">II", 100000, 100000) + png[24:29])) +
                        png[33:],
            "bad-crc.png": png[:header_end] + png_chunk(b"IDAT", b"x")[:-1] + b"?" + png[-12:],
            "cut.png": png[:len(png) // 2],
            "cut.jpg": jpeg[:len(jpeg) - 10],
            "huge.jpg": with_frame(jpeg, size=(65000, 65000)),
            "twelve.jpg": with_frame(jpeg, precision=12),
            "lossless.jpg": with_frame(jpeg, marker=0xC3),
            "arithmetic.jpg": with_frame(jpeg, marker=0xC9),
            "cut.gif": gif[:len(gif) // 2],
            "huge.gif": (gif[:6] + struct.pack("<HH", 65535, 65535) + gif[10:]).replace(
                b",\0\0\0\0" + struct.pack("<HH", 64, 32), b",\0\0\0\0" + struct.pack("<HH", 65535, 65535)),
            "long.gif": (gif[:6] + struct.pack("<HH", 4000, 4000) + gif[10:]).replace(
                b",\0\0\0\0" + struct.pack("<HH", 64, 32), b",\0\0\0\0" + struct.pack("<HH", 4000, 4000)),
            "cut.tif": tiff[:len(tiff) // 2],
            "huge.tif": tiff_declaring(100000, 100000),
        }
        for name, data in files.items():
            (self.site / name).write_bytes(data)
        os.mkfifo(self.site / "fifo.png")
        calls = [f"pdf_open_{name.split('.')[1].replace('jpg', 'jpeg').replace('tif', 'tiff')}($p, '{name}')"
                 for name in files] + [
            "pdf_open_png($p, 'fifo.png')", "pdf_open_png($p, '/dev/zero')", "pdf_open_jpeg($p, 'missing.jpg')",
            "pdf_open_image_file($p, 'png', 'rgb.jpg')", "pdf_open_ccitt($p, 'black.g4', 0, 32, 0, -1, 0)",
            "pdf_open_image($p, 'raw', 'memory', 'abc', -5, 1, 1, 1, 8, '')",
            "pdf_open_image($p, 'raw', 'memory', 'abc', 3, 2, 2, 1, 8, '')",
            "pdf_open_image($p, 'raw', 'memory', 'abc', 3, 1, 1, 2, 8, '')",
            "pdf_open_image($p, 'raw', 'memory', 'abc', 3, 1, 1, 1, 3, '')",
            "pdf_open_image($p, 'raw', 'memory', 'abc', 3, 1, 1, 1, 8, '/Filter /Crypt')",
            "pdf_open_image($p, 'ccitt', 'memory', 'abc', 3, 8, 1, 1, 1, '/K -1 /Columns 9')",
            "pdf_open_image($p, 'raw', 'url', 'abc', 3, 1, 1, 1, 8, '')",
            "pdf_open_memory_image($p, imagecreatefromgif('two.gif'))",
            "pdf_open_image_file($p, 'png', 'rgb.png', '')", "pdf_open_memory_image($p, $p)",
        ]
        output, document = self.document("".join(f"show({call}); echo '\n';\n" for call in calls) + """
            pdf_set_parameter($p, 'imagewarning', 'false');
            show(pdf_open_png($p, 'cut.png'), pdf_open_image_file($p, 'png', 'cut.png'));""")
        self.assertEqual(image_rows(document), [])
        damaged = "[Internal PDFlib warning: Cannot open {} file '{}': {}]"
        self.assertEqual(output.splitlines(), [
            damaged.format("PNG", "huge.png", "the PNG file is too short for its size") + "0 ",
            damaged.format("PNG", "bad-crc.png", "the PNG file is damaged: IDAT: CRC error") + "0 ",
            damaged.format("PNG", "cut.png", "the PNG file is damaged: the PNG data is cut short") + "0 ",
            damaged.format("JPEG", "cut.jpg", "the JPEG data ends before its image does") + "0 ",
            damaged.format("JPEG", "huge.jpg", "the JPEG data is too short for its size") + "0 ",
            damaged.format("JPEG", "twelve.jpg", "only JPEG files of 8 bits a sample are supported") + "0 ",
            damaged.format("JPEG", "lossless.jpg", "lossless and hierarchical JPEG is not supported") + "0 ",
            damaged.format("JPEG", "arithmetic.jpg", "arithmetic-coded JPEG is not supported") + "0 ",
            damaged.format("GIF", "cut.gif", "the GIF file is damaged") + "0 ",
            damaged.format("GIF", "huge.gif", "the GIF image is too large") + "0 ",
            damaged.format("GIF", "long.gif", "the GIF file is too short for its size") + "0 ",
            damaged.format("TIFF", "cut.tif", "the TIFF file is damaged: image: Can not read TIFF directory count") + "0 ",
            damaged.format("TIFF", "huge.tif", "the TIFF image is too large") + "0 ",
            damaged.format("PNG", "fifo.png", "Not a regular file") + "0 ",
            damaged.format("PNG", "/dev/zero", "Not a regular file") + "0 ",
            damaged.format("JPEG", "missing.jpg", "No such file or directory") + "0 ",
            damaged.format("PNG", "rgb.jpg", "not a PNG file") + "false ",
            damaged.format("CCITT", "black.g4", "a CCITT image needs a width and a height above 0") + "0 ",
            "[Internal PDFlib warning: Cannot open raw image data: the raw image data is too short for its size]0 ",
            "[Internal PDFlib warning: Cannot open raw image data: the raw image data is too short for its size]0 ",
            "[Internal PDFlib warning: Cannot open raw image data: a raw image needs 1, 3 or 4 components]0 ",
            "[Internal PDFlib warning: Cannot open raw image data: a raw image needs 1, 2, 4 or 8 bits a component]0 ",
            "[Internal PDFlib warning: Cannot open raw image data: unsupported parameters]0 ",
            "[Internal PDFlib warning: Cannot open ccitt image data: unsupported parameters]0 ",
            "[Internal PDFlib warning: Cannot open raw image data: only data in memory is supported]0 ",
            "1 ",
            "[Wrong parameter count for pdf_open_image_file()]NULL ",
            "[pdf_open_memory_image(): supplied resource is not a valid Image resource]NULL ",
            "0 false",
        ])

    def test_fatal_errors_of_images_end_the_script_and_spare_the_next_request(self):
        cases = {
            "pdf_delete($p); $p = pdf_new(); pdf_open_png($p, 'rgb.png');": "open_image_file is not allowed in object scope",
            "pdf_moveto($p, 1, 1); pdf_open_png($p, 'missing.png');": "open_image_file is not allowed in path scope",
            "pdf_moveto($p, 1, 1); pdf_open_image($p, 'raw', 'memory', 'a', 1, 1, 1, 1, 8, '');":
                "open_image is not allowed in path scope",
            "pdf_moveto($p, 1, 1); pdf_open_ccitt($p, 'black.g4', 1, 1, 0, 0, 0);": "open_CCITT is not allowed",
            "pdf_open_image_file($p, 'bmp', 'rgb.png');": "Unknown image type 'bmp'",
            "pdf_open_image_file($p, 'png', 'missing.png', 'masks', 0);": "Unknown image parameter 'masks'",
            "pdf_open_image_file($p, 'png', 'rgb.png', 'masked', 0);": "Illegal image handle -1",
            "pdf_open_image_file($p, 'png', 'rgb.png', 'masked', -2147483647 - 1);": "Illegal image handle -2147483649",
            "$i = pdf_open_png($p, 'rgb.png'); pdf_open_image_file($p, 'png', 'rgb.png', 'masked', $i);":
                "Image 0 is not a mask",
            "pdf_open_image($p, 'bmp', 'memory', 'a', 1, 1, 1, 1, 8, '');": "Unknown image type 'bmp'",
            "pdf_open_image($p, 'raw', 'disk', 'a', 1, 1, 1, 1, 8, '');": "Unknown image source 'disk'",
            "pdf_place_image($p, 0, 0, 0, 1);": "Illegal image handle -1",
            "pdf_place_image($p, 2147483647, 0, 0, 1);": "Illegal image handle 2147483646",
            "$i = pdf_open_png($p, 'rgb.png'); pdf_close_image($p, $i); pdf_place_image($p, $i, 0, 0, 1);":
                "Illegal image handle 0",
            "$i = pdf_open_png($p, 'rgb.png'); pdf_place_image($p, $i, 0, 0, acos(2));": "Illegal value",
            "pdf_get_image_width($p, 1);": "Illegal image handle 0",
            "$i = pdf_open_jpeg($p, 'cmyk.jpg'); pdf_add_thumbnail($p, $i);": "A thumbnail must be a Gray, RGB or Indexed",
            "$i = pdf_open_png($p, 'rgb.png'); pdf_add_thumbnail($p, $i); pdf_add_thumbnail($p, $i);":
                "The page already has a thumbnail",
            "pdf_end_page($p); $t = pdf_begin_template($p, 9, 9); pdf_end_template($p); pdf_begin_page($p, 9, 9);"
            " pdf_add_thumbnail($p, $t);": "A thumbnail must be a Gray, RGB or Indexed",
        }
        last = '$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 9, 9); echo "<", pdf_open_png($p, "rgb.png"), ">";'
        self.assertEqual(self.assert_fatal_errors(cases, last), "1>")


# Three pages of images, each page with a thumbnail, written by `make($p)` once the output is open.
DOCUMENT = """<?kiv
function make($p) {
    for ($page = 1; $page <= 3; ++$page) {
        pdf_begin_page($p, 300, 400);
        %s
        $mask = pdf_open_image_file($p, "png", "mask.png", "mask", 0);
        $masked = pdf_open_image_file($p, "jpeg", "rgb.jpg", "masked", $mask);
        $raw = pdf_open_image($p, "raw", "memory", "\\xff\\0\\0\\0\\0\\xff", 6, 2, 1, 3, 8, "");
        $gd = pdf_open_memory_image($p, imagecreatefromgif("two.gif"));
        $fax = pdf_open_ccitt($p, "black.g4", 64, 32, 0, -1, 0);
        foreach (array($masked, $raw, $gd, $fax) as $n => $i) pdf_place_image($p, $i, 10 + 70 * $n, 350, 1);
        pdf_add_thumbnail($p, $raw);
        pdf_end_page($p);
    }
    pdf_close($p);
}
""" % placed(IMAGES).replace("echo $i, ' '; ", "")


class ImagesThroughApache(ApacheTestCase):
    @classmethod
    def setUpClass(cls):
        cls.FILES = fixtures()
        super().setUpClass()

    def written(self, body):
        response = self.server.run(DOCUMENT + body)
        self.assertEqual(response.status, 200, response.text)
        return response

    def test_the_four_outputs_of_a_document_of_images_are_the_same(self):
        tmp = self.server.tmp
        documents = [
            self.written('header("Content-Type: application/pdf"); $p = pdf_open(); make($p);').body,
            self.written(f'$fp = fopen("{tmp}/stream.pdf", "w"); $p = pdf_open($fp); make($p); fclose($fp);') and
            (tmp / "stream.pdf").read_bytes(),
            self.written(f'$p = pdf_new(); pdf_open_file($p, "{tmp}/named.pdf"); make($p);') and
            (tmp / "named.pdf").read_bytes(),
            self.written('$p = pdf_new(); pdf_open_file($p); make($p); echo pdf_get_buffer($p);').body,
        ]
        for document in documents:
            read_pdf(self, document)
        rows = [row for *_, row, _ in IMAGES] + ["64 32 rgb 3 8 jpeg", "64 32 - 1 1 image", "2 1 rgb 3 8 image",
                                                  "2 1 rgb 3 8 image", "64 32 gray 1 1 ccitt"]
        self.assertEqual(image_rows(documents[0]), rows * 3)
        self.assertEqual(len(re.findall(rb"/Thumb \d+ 0 R", documents[0])), 3)
        dated = [re.sub(rb"D:\d{14}", b"D:", document) for document in documents]
        self.assertEqual(dated[1:], dated[:1] * 3)


class Paths(PdfTest):
    OPENERS = ["pdf_open_image_file($p, 'png', {})", "pdf_open_gif($p, {})", "pdf_open_jpeg($p, {})",
               "pdf_open_png($p, {})", "pdf_open_tiff($p, {})", "pdf_open_ccitt($p, {}, 8, 8, 0, -1, 0)",
               "pdf_open_pdi($p, {}, '', 0)"]

    def test_names_outside_open_basedir_or_owned_by_another_are_refused_before_reading(self):
        (self.root / "outside.png").write_bytes(b"")
        # A file passes when its folder belongs to the script's owner.
        (self.site / "other").mkdir()
        (self.site / "other/a.png").write_bytes(b"")
        for owned in "other", "other/a.png":
            os.chown(self.site / owned, 4321, -1)
        body = "".join(f"show({opener.format(name)}); echo '\n';\n"
                       for name in ("'../outside.png'", "\"rgb\\0.png\"") for opener in self.OPENERS)
        output, _ = self.document(body, settings=[f"open_basedir={self.site}"])
        basedir = "[open_basedir restriction in effect. File is in wrong directory]false "
        self.assertEqual(output.splitlines(), [basedir] * len(self.OPENERS) + ["false "] * (len(self.OPENERS) - 1) + ["false"])
        output, _ = self.document("".join(f"show({opener.format(repr('other/a.png'))}); echo '\n';\n"
                                          for opener in self.OPENERS), settings=["safe_mode=1"])
        self.assertEqual(len(output.splitlines()), len(self.OPENERS))
        for line in output.splitlines():
            self.assertRegex(line, r"^\[SAFE MODE Restriction in effect\.  The script whose uid is \d+ is not allowed "
                                   r"to access other/a\.png owned by uid 4321\]false ?$")


class Pdi(PdfTest):
    def test_every_pdi_function_answers_without_pdi(self):
        (self.site / "old.pdf").write_bytes(b"%PDF-1.3\n")
        output, _ = self.document("""
            show(pdf_open_pdi($p, "old.pdf", "", 0), pdf_open_pdi_page($p, 1, 1, ""),
                 pdf_close_pdi($p, 1), pdf_place_pdi_page($p, 1, 0, 0, 1, 1), pdf_close_pdi_page($p, 1),
                 pdf_get_pdi_parameter($p, "version", 1, 1, 0), pdf_get_pdi_value($p, "width", 1, 1, 0));
            pdf_set_parameter($p, "imagewarning", "false");
            show(pdf_open_pdi($p, "old.pdf", "", 0), pdf_open_pdi_page($p, -2147483647 - 1, 1, ""),
                 pdf_open_pdi(1, 2), pdf_get_pdi_value($p, 1));""")
        warning = "[Internal PDFlib warning: Manipulating existing PDFs requires the additional PDI library]"
        self.assertEqual(output, warning * 2 + "0 0 true true true false 0 " + warning * 2 +
                         "[Wrong parameter count for pdf_open_pdi()][Wrong parameter count for pdf_get_pdi_value()]"
                         "0 0 NULL NULL")


if __name__ == "__main__":
    unittest.main()
