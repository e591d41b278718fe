"""exif_read_data, exif_thumbnail and exif_tagname on hand-made JPEG and TIFF files: the edge cases, and files
built to be hostile, with the exact texts they give."""

import math
import struct
import unittest

from script_host import PRELUDE, ScriptTest
from test_exif import samples, spliced

BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE = range(1, 13)
SIZES = {0: 0, BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, SBYTE: 1, UNDEFINED: 1, SSHORT: 2, SLONG: 4,
         SRATIONAL: 8, FLOAT: 4, DOUBLE: 8, 13: 1}
EXIF, GPS, INTEROP = 0x8769, 0x8825, 0xA005


class Directory:
    """The offset of the n-th directory, as a value or a link."""

    def __init__(self, index):
        self.index = index


class Tail:
    """An offset into the bytes that follow the last directory."""

    def __init__(self, offset=0):
        self.offset = offset


def tiff(directories, order="<", tail=b"", start=None, magic=42, prefix=b""):
    """A TIFF header, the prefix and the directories, each a list of (tag, format, count or None, value) and a
    link. A value of up to 4 bytes stands in the entry, a longer one after the directory; an int fills the field."""
    offsets, position = [], 8 + len(prefix)
    for entries, _ in directories:
        offsets.append(position)
        position += 6 + 12 * len(entries)
        position += sum(len(value) for _, _, _, value in entries if isinstance(value, bytes) and len(value) > 4)
    tail_offset = position

    def field(value):
        if isinstance(value, Directory):
            value = offsets[value.index]
        elif isinstance(value, Tail):
            value = tail_offset + value.offset
        return struct.pack(order + "I", value) if isinstance(value, int) else value.ljust(4, b"\0")

    start = 8 + len(prefix) if start is None else start
    block = (b"II" if order == "<" else b"MM") + struct.pack(order + "HI", magic, start) + prefix
    for (entries, link), offset in zip(directories, offsets):
        values = b""
        block += struct.pack(order + "H", len(entries))
        for tag, kind, count, value in entries:
            if count is None:
                count = len(value) // SIZES[kind] if isinstance(value, bytes) else 1
            block += struct.pack(order + "HHI", tag, kind, count)
            if isinstance(value, bytes) and len(value) > 4:
                block += field(offset + 6 + 12 * len(entries) + len(values))
                values += value
            else:
                block += field(value)
        block += field(link) + values
    return block + tail


def u16(number, order="<"):
    return struct.pack(order + "H", number)


def u32(number, order="<"):
    return struct.pack(order + "I", number)


def fraction(numerator, denominator, signed=False):
    return struct.pack("<ii" if signed else "<II", numerator, denominator)


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def frame(height=6, width=4, components=3):
    return segment(0xC0, b"\x08" + struct.pack(">HHB", height, width, components) + b"\x01\x11\x00" * components)


def jpeg(*segments, image=True):
    """The segments, then a frame header of 4 x 6 pixels and the start of its scan."""
    return b"\xff\xd8" + b"".join(segments) + (frame() + segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") if image else b"")


def app1(block):
    return segment(0xE1, b"Exif\0\0" + block)


def exif_jpeg(directories, **options):
    return jpeg(app1(tiff(directories, **options)))


def float32(number):
    return struct.unpack("<f", struct.pack("<f", number))[0]


# Lists an array's entries on one line each, nested ones indented, strings as PHP would write them.
LIST = r"""
function listing($data, $indent = "") {
    if (!is_array($data)) { var_export($data); echo "\n"; return; }
    foreach ($data as $key => $value) {
        if (is_array($value)) { echo "$indent$key:\n"; listing($value, "$indent  "); continue; }
        if ($key === "FileDateTime") $value = "(time)";
        echo "$indent$key=", is_string($value) ? addcslashes($value, "\0..\37\177..\377") : var_export($value, 1), "\n";
    }
}
"""


class ExifFileTest(ScriptTest):
    def read(self, files, script):
        for name, data in files.items():
            (self.site / name).write_bytes(data)
        return self.run_scripts(LIST + script)

    def listing(self, data, *arguments, name="f.jpg"):
        shown = ", ".join(['"f.jpg"'] + [repr(argument).replace("'", '"') for argument in arguments])
        return self.read({name: data}, f"listing(exif_read_data({shown}));")

    def computed(self, directories):
        return self.read({"f.jpg": exif_jpeg(directories)},
                         '$data = exif_read_data("f.jpg"); listing($data["COMPUTED"]);')


class SectionTest(ExifFileTest):
    FILE = exif_jpeg([([(0x010F, ASCII, None, b"one\0"), (EXIF, LONG, 1, Directory(1))], 0),
                      ([(0x9000, UNDEFINED, None, b"0220")], 0)])

    def test_the_sections_asked_for(self):
        printed = self.read({"f.jpg": self.FILE}, r"""
            foreach (array("IFD0 EXIF", "EXIF,GPS", "ifd0", "", "COMPUTED", "FILE", "FILE COMPUTED") as $asked) {
                $data = exif_read_data("f.jpg", $asked);
                echo "$asked: ", is_array($data) ? implode(" ", array_keys($data)) : "false", "\n";
            }
            $data = exif_read_data("f.jpg");
            echo $data["SectionsFound"];""")
        whole = "FileName FileDateTime FileSize SectionsFound COMPUTED Make Exif_IFD_Pointer ExifVersion"
        self.assertEqual(printed, f"IFD0 EXIF: {whole}\nEXIF,GPS: {whole}\nifd0: false\n: {whole}\nCOMPUTED: {whole}\n"
                                  f"FILE: false\nFILE COMPUTED: {whole}\nANY_TAG, IFD0, EXIF")

    def test_sub_arrays_for_each_section(self):
        self.assertEqual(self.listing(self.FILE, "", 1), """FILE:
  FileName=f.jpg
  FileDateTime=(time)
  FileSize=%d
  SectionsFound=ANY_TAG, IFD0, EXIF
COMPUTED:
  html=width="4" height="6"
  Height=6
  Width=4
  IsColor=1
IFD0:
  Make=one
  Exif_IFD_Pointer=38
EXIF:
  ExifVersion=0220""" % len(self.FILE))

    def test_later_entries_of_a_name_replace_earlier_ones_in_their_place(self):
        flash_energy = [(0x920B, RATIONAL, None, fraction(1, 2)), (0x010F, ASCII, None, b"two\0"),
                        (0xA20B, RATIONAL, None, fraction(3, 4))]
        ifd0 = [(0x010F, ASCII, None, b"one\0"), (EXIF, LONG, 1, Directory(1))]
        data = jpeg(segment(0xFE, b"first"), app1(tiff([(ifd0, 0), (flash_energy, 0)])), segment(0xFE, b"second\0junk"))
        printed = self.read({"f.jpg": data}, """
            $flat = exif_read_data("f.jpg");
            unset($flat["FileDateTime"], $flat["FileSize"], $flat["COMPUTED"]);
            listing($flat);
            $nested = exif_read_data("f.jpg", "", 1);
            listing($nested["COMMENT"]);
            listing($nested["EXIF"]);""")
        self.assertEqual(printed, "FileName=f.jpg\nSectionsFound=ANY_TAG, IFD0, COMMENT, EXIF\nMake=two\n"
                                  "Exif_IFD_Pointer=38\n0=first\n1=second\nFlashEnergy=3/4\n"
                                  "0=first\n1=second\nFlashEnergy=3/4\nMake=two")

    def test_a_jpeg_without_exif_data(self):
        data = jpeg(segment(0xEC, b"Ducky\0ours"), segment(0xEC, b"\0none"), segment(0xE0, b"JFIF\0\1\2"))
        self.assertEqual(self.listing(data, "", 1), """FILE:
  FileName=f.jpg
  FileDateTime=(time)
  FileSize=%d
  SectionsFound=APP12
COMPUTED:
  html=width="4" height="6"
  Height=6
  Width=4
  IsColor=1
APP12:
  Company=Ducky
  Info=ours""" % len(data))


class ComputedTest(ExifFileTest):
    def exposure(self, *entries):
        printed = self.computed([(list(entries), 0)])
        return [line for line in printed.splitlines() if line.startswith(("ExposureTime", "ApertureFNumber"))]

    def test_exposure_times_from_the_shutter_speed_alone(self):
        shutter = 0x9201
        self.assertEqual(self.exposure((shutter, SRATIONAL, None, fraction(7965784, 1000000, True))),
                         ["ExposureTime=0.004 s (1/250)"])
        self.assertEqual(self.exposure((shutter, SRATIONAL, None, fraction(-1, 1, True))), ["ExposureTime=2.000 s"])
        # 2^-140 is a denormal float, whose inverse is infinite.
        self.assertEqual(self.exposure((shutter, SRATIONAL, None, fraction(140, 1, True))),
                         ["ExposureTime=0.000 s (1/0)"])
        for entries in ([(0x829A, RATIONAL, None, fraction(1, 60)), (shutter, SRATIONAL, None, fraction(6, 1, True))],
                        [(shutter, SRATIONAL, None, fraction(6, 1, True)), (0x829A, RATIONAL, None, fraction(1, 60))]):
            self.assertEqual(self.exposure(*entries), [])

    def test_the_aperture_comes_from_the_aperture_values_only(self):
        self.assertEqual(self.exposure((0x829D, RATIONAL, None, fraction(28, 10)),
                                       (0x9205, RATIONAL, None, fraction(3, 1)),
                                       (0x9202, RATIONAL, None, fraction(4, 1))), ["ApertureFNumber=f/2.8"])
        self.assertEqual(self.exposure((0x9202, RATIONAL, None, fraction(5, 0))), ["ApertureFNumber=f/1.0"])

    def test_focal_length_sensor_width_and_distance(self):
        sensor = [(0xA002, LONG, 1, 3000), (0xA20E, RATIONAL, None, fraction(3000, 1)), (0xA210, SHORT, 1, 2)]
        printed = self.computed([(sensor + [(0x920A, RATIONAL, None, fraction(85, 10)),
                                            (0x9206, RATIONAL, None, fraction(25, 10))], 0)])
        equivalent = int(float32(float32(float32(8.5) / float32(25.4)) * 35) + 0.5)
        self.assertEqual(printed.splitlines()[4:], ["FocalLength= 8.5mm", f"35mmFocalLength={equivalent}mm",
                                                    "CCDWidth=25mm", "FocusDistance=2.50m"])
        printed = self.computed([([(0x9206, SRATIONAL, None, fraction(-1, 1, True)), (0xA210, SHORT, 1, 3),
                                   (0x920E, RATIONAL, None, fraction(1, 1))], 0)])
        self.assertEqual(printed.splitlines()[4:], ["FocusDistance=Infinite"])

    def test_numbers_out_of_range_are_printed_safely(self):
        """A sensor width that overflows a float, and a focal length that is not a number."""
        printed = self.computed([([(0xA002, LONG, 1, 3000), (0xA20E, DOUBLE, None, struct.pack("<d", 1e-300)),
                                   (0xA210, SHORT, 1, 2), (0x920A, FLOAT, None, struct.pack("<f", math.nan))], 0)])
        warnings = "[Found value of type double]" * 2 + "[Found value of type single]" * 2
        self.assertEqual(printed, warnings + """html=width="4" height="6"
Height=6
Width=4
IsColor=1
FocalLength= NaNmm
35mmFocalLength=0mm
CCDWidth=0mm""")

    def test_user_comments(self):
        comments = [b"ASCII\0\0\0Hello   ", b"ASCII\0\0\0", b"UNICODE\0H\0i\0", b"JIS\0\0\0\0\0", b"\0" * 8 + b"abc  ",
                    b"plain  ", b"ASCII\0\0\0" + b"\0" * 8 + b" x", b"ASCII\0\0\0   "]
        files = {f"{n}.jpg": exif_jpeg([([(0x9286, UNDEFINED, None, text)], 0)]) for n, text in enumerate(comments)}
        printed = self.read(files, r"""
            for ($n = 0; file_exists("$n.jpg"); $n++) {
                $data = exif_read_data("$n.jpg", "", 1);
                $computed = $data["COMPUTED"];
                $comment = isset($computed["UserComment"]) ? $computed["UserComment"] : false;
                $encoding = isset($computed["UserCommentEncoding"]) ? $computed["UserCommentEncoding"] : false;
                listing(array($data["IFD0"]["UserComment"], $comment, strlen($comment), $encoding));
            }""")
        self.assertEqual(printed.splitlines(), [
            r"0=ASCII\000\000\000Hello\000\000\000", "1=Hello", "2=5", "3=ASCII",
            r"0=ASCII\000\000\000", "1=false", "2=0", "3=false",
            r"0=UNICODE\000H\000i\000", r"1=H\000i\000", "2=4", "3=UNICODE",
            r"0=JIS\000\000\000\000\000", "1=false", "2=0", "3=false",
            r"0=\000\000\000\000\000\000\000\000abc\000\000", "1=abc", "2=3", "3=UNDEFINED",
            r"0=plain\000\000", "1=plain", "2=5", "3=false",
            r"0=ASCII" + r"\000" * 11 + " x", "1= x", "2=2", "3=UNDEFINED",
            r"0=ASCII\000\000\000 \000\000", "1= ", "2=1", "3=ASCII",
        ])

    def test_copyright_is_split_only_with_two_parts(self):
        files = {"five.jpg": exif_jpeg([([(0x8298, ASCII, None, b"ab\0cd")], 0)]),
                 "three.jpg": exif_jpeg([([(0x8298, ASCII, None, b"ab\0")], 0)])}
        printed = self.read(files, """
            foreach (array("five.jpg", "three.jpg") as $file) {
                $data = exif_read_data($file, "", 1);
                listing(array($data["FILE"]["SectionsFound"], $data["IFD0"]["Copyright"]));
                listing($data["COMPUTED"]);
            }""")
        frame = 'html=width="4" height="6"\nHeight=6\nWidth=4\nIsColor=1'
        self.assertEqual(printed, "0=COMPUTED, ANY_TAG, IFD0, EXIF\n1=ab\n"
                                  "Copyright.Photographer=ab\nCopyright.Editor=cd\n"
                                  f"{frame}\n0=ANY_TAG, IFD0, EXIF\n1=ab\n{frame}")


class EntryTest(ExifFileTest):
    def test_values_of_each_format_keep_their_first_component(self):
        entries = [(0x0102, SHORT, None, u16(8) + u16(8) + u16(8)), (0x1234, SBYTE, 1, b"\xff"),
                   (0x0100, LONG, 1, 0x80000000), (0x0101, 0, 5, 0), (0x0103, 13, 1, 0),
                   (0x9204, SRATIONAL, None, fraction(-1, 3, True)), (0x011A, RATIONAL, None, fraction(0xFFFFFFFF, 1)),
                   (0x011B, RATIONAL, 0, 0), (0x0131, ASCII, None, b"ab\0cd\0"), (0x0132, ASCII, 0, 0),
                   (0x9102, DOUBLE, None, struct.pack("<d", 2.5)), (0xA20C, UNDEFINED, None, b"a\0b\0c\0")]
        printed = self.listing(exif_jpeg([(entries, 0)]), "IFD0", 1)
        self.assertTrue(printed.startswith("[Illegal format code in IFD][Found value of type double]FILE:"))
        self.assertEqual(printed.split("IFD0:\n")[1], r"""  BitsPerSample=8
  UndefinedTag:0x1234=-1
  ImageWidth=-2147483648
  ImageLength=
  ExposureBiasValue=-1/3
  XResolution=-1/1
  YResolution=0/0
  Software=ab
  DateTime=
  CompressedBitsPerPixel=2.5
  SpatialFrequencyResponse=a\000b\000c\000""")

    def test_motorola_order(self):
        entries = [(0x0100, SHORT, 1, u16(300, ">")), (0x0101, LONG, 1, 70000), (0x0102, SSHORT, 1, u16(0xFFFE, ">")),
                   (0x011A, RATIONAL, None, struct.pack(">II", 72, 1))]
        printed = self.listing(exif_jpeg([(entries, 0)], order=">"), "IFD0", 1)
        self.assertEqual(printed.split("IFD0:\n")[1],
                         "  ImageWidth=300\n  ImageLength=70000\n  BitsPerSample=-2\n  XResolution=72/1")

    def test_tag_names(self):
        printed = self.run_scripts("""
            show(exif_tagname(0x8769), exif_tagname(0x1234), exif_tagname(-1), exif_tagname(0), exif_tagname(0x10100),
                 exif_tagname(0xFFFF), exif_tagname(0xA20B), exif_tagname("0x00FE"), exif_tagname(0xFE));
            show(exif_tagname(), read_exif_data(), exif_read_data(1, 2, 3, 4, 5), exif_thumbnail("a", "b"));""")
        self.assertEqual(printed, "'Exif_IFD_Pointer' false false false false 'no tag value' 'FlashEnergy' false "
                                  "'NewSubFile' [Wrong parameter count for exif_tagname()]"
                                  "[Wrong parameter count for read_exif_data()]"
                                  "[Wrong parameter count for exif_read_data()]"
                                  "[Wrong parameter count for exif_thumbnail()]NULL NULL NULL NULL")


class ThumbnailTest(ExifFileTest):
    def thumbnail(self, thumbnail_entries, tail=b"THUMB"):
        data = exif_jpeg([([(0x010F, ASCII, None, b"cam\0")], Directory(1)), (thumbnail_entries, 0)], tail=tail)
        return self.read({"f.jpg": data}, r"""
            show(exif_thumbnail("f.jpg"));
            $data = exif_read_data("f.jpg", "THUMBNAIL", 1, 1);
            show(isset($data["THUMBNAIL"]["THUMBNAIL"]) ? $data["THUMBNAIL"]["THUMBNAIL"] : "-");""")

    def test_a_thumbnail_is_copied_from_the_block(self):
        offset, length = (0x0201, LONG, 1, Tail(0)), (0x0202, LONG, 1, 5)
        self.assertEqual(self.thumbnail([offset, length]), "'THUMB' 'THUMB'")
        self.assertEqual(self.thumbnail([offset, (0x0202, SHORT, 1, u16(4))]), "'THUM' 'THUM'")

    def test_thumbnails_that_are_refused(self):
        none = "[No thumbnail data found]false "
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, Tail(0)), (0x0202, LONG, 1, 65536)]),
                         "[Illegal thumbnail size/offset]" + none + "[Illegal thumbnail size/offset]''")
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, Tail(1)), (0x0202, LONG, 1, 5)]),
                         "[Thumbnail goes beyond exif header boundary]" + none +
                         "[Thumbnail goes beyond exif header boundary]''")
        self.assertEqual(self.thumbnail([(0x0202, LONG, 1, 5), (0x0201, LONG, 1, Tail(0))]),
                         "[Illegal thumbnail size/offset]" + none + "[Illegal thumbnail size/offset]''")
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, 0xFFFFFFFF), (0x0202, LONG, 1, 5)]),
                         "[Illegal thumbnail size/offset]" + none + "[Illegal thumbnail size/offset]''")
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, Tail(0))]), none + "'-'")

    def test_a_later_thumbnail_replaces_an_earlier_one_only_when_it_is_copied(self):
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, Tail(0)), (0x0202, LONG, 1, 2), (0x0202, LONG, 1, 3)]),
                         "'THU' 'THU'")
        self.assertEqual(self.thumbnail([(0x0201, LONG, 1, Tail(0)), (0x0202, LONG, 1, 2), (0x0202, LONG, 1, 9)]),
                         "[Thumbnail goes beyond exif header boundary]'TH' "
                         "[Thumbnail goes beyond exif header boundary]'TH'")


class JpegStructureTest(ExifFileTest):
    def outcomes(self, files, arguments=""):
        """What each file gives: its warnings, then false or its SectionsFound and computed entries."""
        return self.read(files, f"""
            foreach (array("{'", "'.join(files)}") as $file) {{
                $data = exif_read_data($file{arguments});
                echo $data ? $data["SectionsFound"] . " / " . implode(" ", array_keys($data["COMPUTED"])) : "false";
                echo "\n";
            }}""").splitlines()

    def test_fill_bytes_before_a_marker(self):
        files = {"six.jpg": b"\xff\xd8" + b"\xff" * 5 + segment(0xFE, b"hi") + frame() + segment(0xDA, b""),
                 "seven.jpg": b"\xff\xd8" + b"\xff" * 6 + segment(0xFE, b"hi") + frame()}
        self.assertEqual(self.outcomes(files), ["COMMENT / html Height Width IsColor",
                                                "[too many padding bytes!][Invalid JPEG/TIFF file: 'seven.jpg']false"])

    def test_frame_headers_too_short_change_nothing_and_a_later_one_wins(self):
        files = {f"{length}.jpg": jpeg(segment(0xC1, b"\x08\x00\x09\x00\x07\x03"[:length - 2]), image=False) +
                 segment(0xDA, b"") for length in range(2, 8)}
        files["later.jpg"] = jpeg(frame(), frame(9, 7, 1), image=False) + segment(0xDA, b"")
        self.assertEqual(self.outcomes(files), [" / IsColor"] * 6 + [" / html Height Width IsColor"])
        printed = self.read({"f.jpg": files["later.jpg"]}, 'listing(exif_read_data("f.jpg", "COMPUTED", 1));')
        self.assertIn('html=width="7" height="9"\n  Height=9\n  Width=7\n  IsColor=0', printed)

    def test_only_the_first_app1_is_examined(self):
        exif = app1(tiff([([(0x010F, ASCII, None, b"cam\0")], 0)]))
        files = {f"{length}.jpg": jpeg(segment(0xE1, b"Exif\0\0"[:length - 2])) for length in range(2, 8)}
        files["xmp.jpg"] = jpeg(segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x/>"), exif)
        files["exif.jpg"] = jpeg(exif, segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0<x/>"))
        refused = "[Incorrect APP1 Exif Identifier Code]EXIF / html Height Width IsColor"
        self.assertEqual(self.outcomes(files), [refused] * 7 + ["ANY_TAG, IFD0, EXIF / html Height Width IsColor"])

    def test_the_tiff_header_of_the_block(self):
        blocks = {"order.jpg": b"XX*\0\x08\0\0\0\0\0\0\0\0\0", "one.jpg": b"I", "two.jpg": b"II",
                  "seven.jpg": b"II*\0\x08\0\0", "magic.jpg": tiff([([], 0)], magic=43),
                  "start.jpg": tiff([([], 0)], start=10), "motorola.jpg": tiff([([], 0)], order=">", start=9)}
        outcomes = self.outcomes({name: jpeg(app1(block)) for name, block in blocks.items()})
        self.assertEqual(outcomes, [f"[Invalid TIFF {text}]EXIF / html Height Width IsColor"
                                    for text in ["alignment marker."] * 2 + ["start (1)"] * 5])

    def test_how_the_walk_ends(self):
        comments = b"".join(segment(0xFE, b"%d" % n) for n in range(18))
        files = {"eof.jpg": b"\xff\xd8\xff\xd9", "start.jpg": b"\xff\xd8", "empty-end.jpg": jpeg(segment(0xD9, b"")),
                 "end.jpg": jpeg(segment(0xFE, b"x"), segment(0xD9, b"")), "short.jpg": jpeg(segment(0xFE, b"x"))[:-3],
                 "zero.jpg": b"\xff\xd8\xff\xfe\x00\x01", "18.jpg": jpeg(comments),
                 "19.jpg": jpeg(comments + segment(0xFE, b"x"))}
        invalid = "[Invalid JPEG/TIFF file: '%s']false"
        self.assertEqual(self.outcomes(files), [
            "[invalid marker]" + invalid % "eof.jpg", "[invalid marker]" + invalid % "start.jpg",
            "[No image in jpeg!]" + invalid % "empty-end.jpg", "[No image in jpeg!]COMMENT / IsColor",
            "[error reading from file: got=x0003(=3) != itemlen-2=x0006(=6)]" + invalid % "short.jpg",
            "[invalid marker]" + invalid % "zero.jpg", "COMMENT / html Height Width IsColor", "COMMENT / IsColor"])

    def test_files_that_are_neither_jpeg_nor_tiff(self):
        files = {"one.jpg": b"\xff", "seven.tif": b"II*\0\x08\0\0", "gif.gif": b"GIF89a\x01\0\x01\0\0\0\0",
                 "motorola.tif": b"MM*\0\0\0\0\x08"}
        self.assertEqual(self.outcomes(files), [
            f"[File({name}) to small or filetype not supported][Invalid JPEG/TIFF file: '{name}']false"
            for name in files])

    def test_files_that_cannot_be_opened(self):
        (self.site / "folder").mkdir()
        printed = self.run_scripts(r"""
            show(exif_read_data("missing.jpg"), exif_thumbnail("ftp://me:secret@127.0.0.1/a.jpg"));
            show(exif_read_data("own\0.jpg"), exif_read_data("folder"));""")
        self.assertEqual(printed, "[Unable to open 'missing.jpg'][Unable to open 'ftp://...@127.0.0.1/a.jpg']"
                                  "false false "
                                  "[Unable to open 'own'][File(folder) to small or filetype not supported]"
                                  "[Invalid JPEG/TIFF file: 'folder']false false")


class TiffFileTest(ExifFileTest):
    def tiff_file(self, order):
        def short(number):
            return u16(number, order)

        ifd0 = [(0x0100, SHORT, 1, short(40)), (0x0101, LONG, 1, 30), (0x0106, SHORT, 1, short(2)),
                (0x010F, ASCII, 6, 8), (EXIF, LONG, 1, Directory(1))]
        exif = [(0x829A, RATIONAL, None, struct.pack(order + "II", 1, 100)), (0x8298, ASCII, None, b"ab\0cd")]
        thumbnail = [(0x0111, LONG, 1, Tail(0)), (0x0202, LONG, 1, 5), (0x0201, LONG, 1, Tail(0))]
        # The maker's name lies before the first directory.
        return tiff([(ifd0, Directory(2)), (exif, 0), (thumbnail, 0)], order=order, tail=b"THUMB", prefix=b"Maker\0")

    def test_a_tiff_file_in_either_order(self):
        for order in "<>":
            data = self.tiff_file(order)
            printed = self.read({"f.tif": data},
                                'listing(exif_read_data("f.tif", "", 1, 1)); show(exif_thumbnail("f.tif"));')
            tail = data.index(b"THUMB")
            self.assertEqual(printed, f"""FILE:
  FileName=f.tif
  FileDateTime=(time)
  FileSize={len(data)}
  SectionsFound=COMPUTED, ANY_TAG, IFD0, THUMBNAIL, EXIF
COMPUTED:
  Copyright.Photographer=ab
  Copyright.Editor=cd
  html=width="40" height="30"
  Height=30
  Width=40
  IsColor=1
IFD0:
  ImageWidth=40
  ImageLength=30
  PhotometricInterpretation=2
  Make=Maker
THUMBNAIL:
  StripOffsets={tail}
  JPEGInterchangeFormatLength=5
  JPEGInterchangeFormat={tail}
  THUMBNAIL=THUMB
EXIF:
  ExposureTime=1/100
  Copyright=ab
'THUMB'""")


class HostileTest(ExifFileTest):
    def test_directories_met_again_are_skipped(self):
        version = (0x9000, UNDEFINED, None, b"0220")
        files = {
            "itself.jpg": exif_jpeg([([(0x010F, ASCII, None, b"cam\0"), (EXIF, LONG, 1, Directory(0))], 0)]),
            "each_other.jpg": exif_jpeg([([(EXIF, LONG, 1, Directory(1))], 0),
                                         ([version, (GPS, LONG, 1, Directory(0))], 0)]),
            "three.jpg": exif_jpeg([([(EXIF, LONG, 1, Directory(1)), (GPS, LONG, 1, Directory(1)),
                                      (INTEROP, LONG, 1, Directory(1))], 0), ([version], 0)]),
            "links.jpg": exif_jpeg([([version], Directory(1)), ([(0x0103, SHORT, 1, 6)], Directory(0))]),
            "itself.tif": tiff([([version, (EXIF, LONG, 1, Directory(0)), (GPS, LONG, 1, Directory(1))], Directory(1)),
                                ([(0x0103, SHORT, 1, 6)], Directory(0))]),
        }
        printed = self.read(files, """
            foreach (array("itself.jpg", "each_other.jpg", "three.jpg", "links.jpg", "itself.tif") as $file) {
                $data = exif_read_data($file, "", 1);
                unset($data["FILE"], $data["COMPUTED"]);
                echo "$file\n";
                listing($data);
            }""")
        self.assertEqual(printed, """itself.jpg
IFD0:
  Make=cam
  Exif_IFD_Pointer=8
each_other.jpg
IFD0:
  Exif_IFD_Pointer=26
EXIF:
  ExifVersion=0220
  GPS_IFD_Pointer=8
three.jpg
IFD0:
  Exif_IFD_Pointer=50
  GPS_IFD_Pointer=50
  InteroperabilityOffset=50
EXIF:
  ExifVersion=0220
links.jpg
IFD0:
  ExifVersion=0220
THUMBNAIL:
  Compression=6
itself.tif
IFD0:
  ExifVersion=0220
GPS:
  Compression=6""")

    def test_twenty_directories_at_most(self):
        chain = [([(0x1100 + n, SHORT, 1, n), (EXIF, LONG, 1, Directory(n + 1))], 0) for n in range(29)]
        chain.append(([(0x1100 + 29, SHORT, 1, 29)], 0))
        files = {"chain.jpg": exif_jpeg(chain), "chain.tif": tiff(chain)}
        printed = self.read(files, """
            foreach (array("chain.jpg", "chain.tif") as $file) {
                $data = exif_read_data($file, "", 1);
                echo implode(" ", array_keys($data["IFD0"])), " / ", implode(" ", array_keys($data["EXIF"])), "\n";
            }""")
        exif = " ".join(f"UndefinedTag:0x{0x1100 + n:04X}" for n in range(1, 20))
        # In a JPEG a pointer tag is added after its directory was read, so the innermost comes first.
        self.assertEqual(printed, f"UndefinedTag:0x1100 Exif_IFD_Pointer / {exif} Exif_IFD_Pointer\n"
                                  f"UndefinedTag:0x1100 / {exif}")

    def test_offsets_and_counts_out_of_bounds(self):
        tail = b"\x64\x00"
        entries = [(0x010F, ASCII, 8, 8), (0x920A, DOUBLE, 0x7FFFFFFF, 0x20), (0x927C, UNDEFINED, 0xFFFFFFF0, 0x40),
                   (EXIF, LONG, 1, None), (GPS, LONG, 1, None), (INTEROP, LONG, 1, Tail(0)),
                   (0x0131, ASCII, None, b"ok\0")]
        length = len(tiff([(entries[:3] + [(EXIF, LONG, 1, 0), (GPS, LONG, 1, 0)] + entries[5:], 0)], tail=tail))
        entries[3:5] = [(EXIF, LONG, 1, length - 1), (GPS, LONG, 1, length + 1)]
        block = tiff([(entries, 0xFFFF)], tail=tail)
        printed = self.read({"f.jpg": jpeg(app1(block))}, 'listing(exif_read_data("f.jpg", "IFD0", 1));')
        at = block.index(tail)
        self.assertEqual(printed.split("FILE:")[0], "".join([
            "[process tag(x010F=Make): Illegal pointer offset(x0008 < x000A)]",
            f"[process tag(x920A=FocalLength): Illegal pointer offset(x0020 + x3FFFFFFF8 = x400000018 > x{length:04X})]",
            f"[process tag(x927C=MakerNote): Illegal pointer offset(x0040 + xFFFFFFF0 = x100000030 > x{length:04X})]",
            f"[Illegally sized directory x{length - 1:04X} + 2 + x0000*12 = x{length + 1:04X} > x{length:04X}]",
            "[Illegal IFD Pointer]",
            f"[Illegally sized directory x{at:04X} + 2 + x0064*12 = x{at + 1202:04X} > x{length:04X}]",
            "[Illegal directory offset]"]))
        self.assertEqual(printed.split("IFD0:\n")[1], f"  Exif_IFD_Pointer={length - 1}\n"
                                                      f"  GPS_IFD_Pointer={length + 1}\n"
                                                      f"  InteroperabilityOffset={at}\n  Software=ok")

    def test_tiff_files_too_short_for_their_directories_end_the_script(self):
        files = {"far.tif": tiff([], start=0xFFFFFFFE) + bytes(8), "count.tif": b"II*\0\x08\0\0\0\x64\0" + bytes(12),
                 "value.tif": tiff([([(0x927C, UNDEFINED, 1000, 8)], 0)])}
        for name, figures in [("far.tif", "(x0010) less than size of IFD dir(x100000000)"),
                              ("count.tif", "(x0016) less than size of IFD dir(x04B6)"),
                              ("value.tif", f"(x{len(files['value.tif']):04X}) less than size of IFD(x03E8)")]:
            printed = self.read(files, f'exif_read_data("{name}"); echo "not reached";')
            line = (PRELUDE + LIST).count("\n") + 1
            self.assertEqual(printed, f"\nFatal error: Error in TIFF: filesize{figures} in {self.site}/request0.kiv "
                                      f"on line {line}")

    def test_values_named_again_and_again_take_no_more_than_the_file(self):
        value = b"v" * 400
        data = exif_jpeg([([(0x1001, UNDEFINED, 400, Tail(0)), (0x1002, UNDEFINED, 400, Tail(0)),
                            (0x1003, UNDEFINED, 8, Tail(0))], 0)], tail=value)
        printed = self.read({"f.jpg": data}, """
            $data = exif_read_data("f.jpg", "IFD0", 1);
            echo implode(" ", array_keys($data["IFD0"]));""")
        at = tiff([([(0x1001, UNDEFINED, 400, Tail(0))] * 3, 0)], tail=value).index(value)
        self.assertEqual(printed, "[process tag(x1002=UndefinedTag:0x1002): "
                                  f"Illegal pointer offset(x{at:04X} + x0190): the values read exceed the file's size]"
                                  "UndefinedTag:0x1001 UndefinedTag:0x1003")

    def test_a_tiff_block_reads_as_zeros_past_the_end_of_the_file(self):
        directory = [(0x927C, UNDEFINED, 100, Tail(4))]
        # The block is no larger than the file, but it starts 108 bytes into it.
        data = tiff([(directory, 0)], tail=b"ab" * 30, prefix=bytes(100))
        printed = self.read({"f.tif": data}, """
            $data = exif_read_data("f.tif", "", 1);
            echo bin2hex($data["IFD0"]["MakerNote"]);""")
        self.assertEqual(printed, ("ab" * 28).encode().hex() + "00" * 44)

    def test_thumbnails_outside_a_tiff_file_are_not_kept(self):
        for offset, size in [(0xFFFFFF00, 5), (0x80000000, 5), (Tail(0), 6), (Tail(0), 0xFFFFFFFF)]:
            thumbnail = [(0x0201, LONG, 1, offset), (0x0202, LONG, 1, size)]
            data = tiff([([(0x0100, SHORT, 1, 1)], Directory(1)), (thumbnail, 0)], tail=b"THUMB")
            printed = self.read({"f.tif": data}, 'show(exif_thumbnail("f.tif"));')
            self.assertEqual(printed, "[No thumbnail data found]false")

    def test_corrupt_files_of_goexif(self):
        """A huge count, an IFD cycle, and a count whose byte count passes 32 bits."""
        files = {path.name: spliced(path) for path in samples(r"/exif/corrupt/")}
        self.assertEqual(len(files), 3)
        printed = self.read(files, """
            function note($level, $text) { echo "$text\n"; }
            set_error_handler("note");
            foreach (array("huge_tag_exif.jpg", "infinite_loop_exif.jpg", "max_uint32_exif.jpg") as $file) {
                $data = exif_read_data($file, "", 1, 1);
                echo $data["FILE"]["SectionsFound"], "\n";
            }""")
        lines = [line for line in printed.splitlines() if line != "Illegal format code in IFD"]
        rest = ["process tag(x0000=UndefinedTag:0x0000): Illegal pointer offset(x10000 + x340000 = x350000 > xF1CD)",
                "process tag(xFAF9=UndefinedTag:0xFAF9): Illegal pointer offset(x1010101 + x1010103 = x2020204 > xF1CD)",
                "Illegal directory offset", "ANY_TAG, IFD0, THUMBNAIL, EXIF, GPS"]
        self.assertEqual(lines, [
            "process tag(x8827=ISOSpeedRatings): Illegal pointer offset(x00E2 + x1FDFDFDFC = x1FDFDFEDE > xF1CD)", *rest,
            "process tag(x0000=UndefinedTag:0x0000): Illegal pointer offset(x0000 < x0056)", "ANY_TAG, IFD0, EXIF",
            # The count 0xFFFFFFFF of 2-byte values would wrap to 0xFFFFFFFE in 32 bits, and so pass.
            "process tag(x8827=ISOSpeedRatings): Illegal pointer offset(x00E2 + x1FFFFFFFE = x2000000E0 > xF1CD)", *rest])


if __name__ == "__main__":
    unittest.main()
