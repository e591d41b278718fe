"""EXIF data of real cameras against exiv2, and thumbnails against exiftool, exiv2 and libexif's exif."""

import functools
import pathlib
import re
import struct
import subprocess
import unittest

from apache import PATIENCE
from script_host import ScriptTest

# Prints each entry of each file as a line: section, name, type and value, strings in hexadecimal.
DUMP = r"""
function note($level, $text) { echo "warning\t$text\n"; }
set_error_handler("note");
foreach (explode("\n", implode("", file("files"))) as $file) {
    echo "file\t$file\n";
    $data = exif_read_data($file, "", 1, 1);
    if ($data === false) { echo "false\n"; continue; }
    foreach ($data as $section => $entries) {
        foreach ($entries as $name => $value) {
            echo "$section\t$name\t", gettype($value), "\t", is_string($value) ? bin2hex($value) : $value, "\n";
        }
    }
}
"""

# The sections that exiv2 calls by other names.
GROUPS = {"IFD0": "Image", "EXIF": "Photo", "GPS": "GPSInfo", "INTEROP": "Iop", "THUMBNAIL": "Thumbnail"}
DIRECTORIES = {"IFD0": "IFD0", "EXIF": "ExifIFD", "GPS": "GPS", "INTEROP": "InteropIFD", "THUMBNAIL": "IFD1"}
KINDS = {"integer": {"Byte", "Short", "Long", "SByte", "SShort", "SLong"}, "double": {"Float", "Double"},
         "string": {"Ascii", "Undefined", "Rational", "SRational"}}
POINTERS = {0x8769, 0x8825, 0xA005}
# A character code and a text: the user comment, and the GPS processing method and area.
COMMENTS = {0x9286, 0x001B, 0x001C}


def run(*command, **options):
    return subprocess.run(command, capture_output=True, check=True, timeout=PATIENCE, **options).stdout


@functools.cache
def package_files():
    """Where Debian puts the camera samples: golang-github-rwcarlsen-goexif-dev."""
    listed = run("dpkg", "-L", "golang-github-rwcarlsen-goexif-dev").decode().split()
    return [pathlib.Path(name) for name in listed if re.search(r"\.(jpg|tif)$", name)]


def samples(pattern):
    return sorted(path for path in package_files() if re.search(pattern, str(path)))


def segments(jpeg):
    """The marker and bytes (from the length on) of each segment up to the image data."""
    position = 2
    while position + 4 <= len(jpeg) and jpeg[position + 1] != 0xDA:
        length = struct.unpack(">H", jpeg[position + 2:position + 4])[0]
        yield jpeg[position + 1], jpeg[position + 2:position + 2 + length]
        position += 2 + length


def first_app1(jpeg):
    return next(b"\xff\xe1" + data for marker, data in segments(jpeg) if marker == 0xE1)


def jpeg_frame():
    """A JPEG made by ImageMagick, onto which the APP1 blocks of the samples are spliced: they are cut short."""
    return run("convert", "-size", "16x8", "xc:#808080", "-strip", "jpeg:-")


def spliced(path):
    frame = jpeg_frame()
    return frame[:2] + first_app1(path.read_bytes()) + frame[2:]


def exiv2_rows(path):
    """(group, tag) -> (type, value) for the rows of exiv2's plain listing."""
    rows = {}
    listing = run("exiv2", "-pv", "-b", path).decode("latin-1")
    for line in listing.splitlines():
        row = re.match(r"^0x([0-9a-f]{4}) (\S+)\s+\S+\s+(\S+)\s+(\d+)  (.*)$", line)
        if row:
            rows.setdefault((row[2], int(row[1], 16)), (row[3], row[5]))
    return rows


def exiftool_tags(path):
    """(directory, tag) for every entry in exiftool's verbose listing. It lists what exiv2 leaves out: tags
    that stand in a directory where they do not belong, Windows' padding, Panasonic's titles."""
    tags = set()
    opened = {}  # depth -> the directory whose entries are at that depth
    for line in run("exiftool", "-v3", path).decode("latin-1").splitlines():
        directory = re.match(r"^  ((?:\| )*)\+ \[(\w+) directory", line)
        if directory:
            opened[len(directory[1]) // 2 + 1] = directory[2]
        tag = re.match(r"^  ((?:\| )*)    - Tag 0x([0-9a-f]{4})", line)
        if tag and len(tag[1]) // 2 in opened:
            tags.add((opened[len(tag[1]) // 2], int(tag[2], 16)))
    return tags


class CameraTest(ScriptTest):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.corpus = {path.name: spliced(path) for path in samples(r"/exif/samples/.*\.jpg$")}

    def write_corpus(self, files):
        for name, data in files.items():
            (self.site / name).write_bytes(data)
        (self.site / "files").write_text("\n".join(str(self.site / name) for name in files))

    def dump(self, files):
        """file -> (warnings, entries), where entries are (section, name, type, value)."""
        self.write_corpus(files)
        printed = self.run_scripts(DUMP)
        result = {}
        for line in printed.splitlines():
            fields = line.split("\t")
            if fields[0] == "file":
                current = result.setdefault(pathlib.Path(fields[1]).name, ([], []))
            elif fields[0] == "warning":
                current[0].append(fields[1])
            elif fields[0] != "false":
                current[1].append(tuple(fields))
        return result

    @functools.cached_property
    def tag_numbers(self):
        """name -> the tag numbers of that name, from exif_tagname."""
        printed = self.run_scripts(
            'for ($tag = 0; $tag < 0x10000; $tag++) if ($name = exif_tagname($tag)) echo "$tag $name\\n";')
        numbers = {}
        for line in printed.splitlines()[1:] if printed.startswith("[") else printed.splitlines():
            tag, name = line.split(" ", 1)
            numbers.setdefault(name, []).append(int(tag))
        return numbers

    def numbers_of(self, name):
        undefined = re.fullmatch(r"UndefinedTag:0x([0-9A-F]{4})", name)
        return [int(undefined[1], 16)] if undefined else self.tag_numbers.get(name, [])

    def differences(self, path, entries, is_tiff=False):
        """What we report that exiv2 does not, and what exiv2 lists that we do not report."""
        rows = exiv2_rows(path)
        listed_by_exiftool = None
        found = set()
        faults = []
        for section, name, kind, value in entries:
            if section not in GROUPS or (section, name) == ("THUMBNAIL", "THUMBNAIL"):
                continue
            candidates = [(GROUPS[section], tag) for tag in self.numbers_of(name) if (GROUPS[section], tag) in rows]
            if not candidates:
                listed_by_exiftool = listed_by_exiftool or exiftool_tags(path)
                if any((DIRECTORIES[section], tag) in listed_by_exiftool for tag in self.numbers_of(name)):
                    continue
                faults.append(f"{section} {name}: not in exiv2's listing")
                continue
            # A name that stands twice in the table shows the later entry's value.
            matching = [key for key in candidates if self.agrees(key[1], kind, value, *rows[key])]
            found.update(candidates)
            if not matching:
                faults.append(f"{section} {name}: {kind} {value} against {rows[candidates[0]]}")
        for (group, tag), (row_type, value) in rows.items():
            if group in GROUPS.values() and (group, tag) not in found and not (is_tiff and tag in POINTERS):
                faults.append(f"{group} 0x{tag:04x} {row_type} {value[:40]}: not reported")
        return faults

    @staticmethod
    def agrees(tag, kind, value, row_type, row_value):
        if row_type not in KINDS[kind]:
            return False
        if row_type in ("Rational", "SRational"):
            ours = [int(half) % (1 << 32) for half in bytes.fromhex(value).decode().split("/")]
            theirs = [int(half) % (1 << 32) for half in row_value.split()[0].split("/")]
            return ours == theirs
        if kind == "integer":
            return int(value) % (1 << 32) == int(row_value.split()[0]) % (1 << 32)
        if kind == "double":
            return abs(float(value) - float(row_value.split()[0])) <= 1e-6 * abs(float(value))
        data = bytes.fromhex(value)
        if row_type == "Ascii":
            return data.decode("latin-1") == row_value.split("\0")[0]
        if tag in COMMENTS:
            # exiv2 shows the text after the character code; a user comment has its trailing spaces as NULs.
            text = re.sub(r"^charset=\S+ ", "", row_value)
            return data[8:].rstrip(b"\0 ").decode("latin-1") == text.rstrip("\0 ")
        return " ".join(str(byte) for byte in data) == row_value

    def assert_agrees_with_exiv2(self, files, tiff_files=()):
        dumped = self.dump(files)
        self.assertEqual(dumped.keys(), files.keys())
        faults = [f"{name}: {fault}" for name, (_, entries) in dumped.items()
                  for fault in self.differences(self.site / name, entries, name in tiff_files)]
        self.assertEqual("\n".join(faults), "")
        return {name: warnings for name, (warnings, _) in dumped.items() if warnings}

    def test_every_camera_entry_agrees_with_exiv2(self):
        warnings = self.assert_agrees_with_exiv2(self.corpus)
        # Its thumbnail directory links to a directory past the block's end, which costs nothing else.
        self.assertEqual(warnings, {"2007-07-13-17-02-30-sep-2007-07-13-17-02-30a.jpg": ["Illegal directory offset"]})

    def test_whole_files_agree_with_exiv2(self):
        """A complete JPEG, the eight orientations in Motorola order, and a TIFF file, whose pointer tags are not
        entries."""
        paths = samples(r"/exif/sample1\.jpg$|/f\d-exif\.jpg$|/tiff/sample1\.tif$")
        self.assertEqual(len(paths), 10)
        files = {path.name: path.read_bytes() for path in paths}
        self.assertEqual({files[name][12:14] for name in files if name.startswith("f")}, {b"MM"})
        self.assertEqual(self.assert_agrees_with_exiv2(files, {"sample1.tif"}), {})

    def test_thumbnails_are_those_that_three_tools_extract(self):
        files = dict(self.corpus, whole=samples(r"/exif/sample1\.jpg$")[0].read_bytes())
        self.write_corpus(files)
        printed = self.run_scripts("""
            set_error_handler(null);
            foreach (explode("\n", implode("", file("files"))) as $file) {
                $data = exif_read_data($file, "THUMBNAIL", 1, 1);
                echo bin2hex(exif_thumbnail($file)), " ", bin2hex($data["THUMBNAIL"]["THUMBNAIL"]), "\n";
            }""", settings=["error_reporting=0"])
        kept = 0
        refused_by_libexif = set()
        for name, line in zip(files, printed.splitlines()):
            path = self.site / name
            ours, in_array = (bytes.fromhex(text) for text in (line + " ").split(" ")[:2])
            expected = run("exiftool", "-b", "-ThumbnailImage", path)
            self.assertEqual((ours, in_array), (expected, expected), name)
            if expected:
                kept += 1
                # It writes the file but ends with a status that says nothing.
                subprocess.run(["exiv2", "-et", path], capture_output=True, timeout=PATIENCE)
                self.assertEqual(path.with_name(path.stem + "-thumb.jpg").read_bytes(), expected, name)
                libexif = subprocess.run(["exif", "-e", "-o", self.site / "libexif.jpg", path], capture_output=True,
                                         timeout=PATIENCE)
                if libexif.returncode != 0:
                    refused_by_libexif.add(name)
                    continue
                self.assertEqual((self.site / "libexif.jpg").read_bytes(), expected, name)
        self.assertGreater(kept, 30)
        # libexif stops at the Canon maker note of this one ("Too much tags").
        self.assertEqual(refused_by_libexif, {"2010-06-20-20-07-39-sep-2010-06-20-20-07-39a.jpg"})

    def test_a_camera_file_cut_short_fails_in_its_next_segment(self):
        name = "2004-01-11-22-45-15-sep-2004-01-11-22-45-15a.jpg"
        data = samples(name)[0].read_bytes()
        (self.site / "cut.jpg").write_bytes(data)
        position = 2 + len(first_app1(data))
        length = struct.unpack(">H", data[position + 2:position + 4])[0]
        got = len(data) - position - 4
        printed = self.run_scripts('show(exif_read_data("cut.jpg"));')
        self.assertEqual(printed, f"[error reading from file: got=x{got:04X}(={got}) != itemlen-2=x{length - 2:04X}"
                                  f"(={length - 2})][Invalid JPEG/TIFF file: 'cut.jpg']false")


if __name__ == "__main__":
    unittest.main()
