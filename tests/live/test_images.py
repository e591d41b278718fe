"""getimagesize and the IPTC functions through Apache, on files that ImageMagick and exiftool write, read from
the site and from an HTTP peer on loopback, and checked against what exiftool, exiv2 and ImageMagick read."""

import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

from apache import ApacheTestCase
from peers import PeerTest

# The kind number, and how ImageMagick makes such a file.
MADE = {
    "photo.gif": (1, ["-size", "64x48", "plasma:red-blue"]),
    "photo.jpg": (2, ["-size", "67x41", "plasma:", "-sampling-factor", "2x2"]),
    "grey.jpg": (2, ["-size", "41x67", "gradient:", "-colorspace", "Gray"]),
    "photo.png": (3, ["-size", "30x20", "xc:green"]),
    "photo.psd": (5, ["-size", "33x22", "plasma:"]),
    "photo.bmp": (6, ["-size", "35x21", "xc:blue"]),
    "intel.tif": (7, ["-size", "37x19", "plasma:", "-define", "tiff:endian=lsb"]),
    "motorola.tif": (8, ["-size", "19x37", "plasma:", "-define", "tiff:endian=msb"]),
}
IPTC = b"\x1c\x02\x05\x00\x09Embedded!\x1c\x02\x19\x00\x03one\x1c\x02\x19\x00\x03two\x1c\x02\x78\x00\x05odd 5"


def tool(*command, data=None):
    return subprocess.run(command, capture_output=True, check=True, input=data).stdout


def swf_file(width, height):
    """A Flash header whose frame rectangle is width x height pixels, in twips of 15-bit fields."""
    fields = [(15, 5), (0, 15), (width * 20, 15), (0, 15), (height * 20, 15)]
    bits = "".join(format(value, f"0{size}b") for value, size in fields).ljust(72, "0")
    return b"FWS\x06" + (100).to_bytes(4, "little") + int(bits, 2).to_bytes(9, "big") + b"\0" * 23


def structure(path):
    """exiv2's list of a JPEG's segments: (address, marker, length)."""
    rows = re.findall(r"^ *(\d+) \| 0xff([0-9a-f]{2}) \w+ *(?:\| *(\d+))?", tool("exiv2", "-pS", path).decode(), re.M)
    return [(int(address), int(marker, 16), int(length or 0)) for address, marker, length in rows]


def segment_bodies(path):
    """The first body of each APPn, by exiv2's offsets."""
    data = path.read_bytes()
    bodies = {}
    for address, marker, length in structure(path):
        if 0xE0 <= marker <= 0xEF:
            bodies.setdefault(f"APP{marker - 0xE0}", data[address + 4:address + 2 + length])
    return bodies


class ImagesTest(ApacheTestCase, PeerTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.made = pathlib.Path(tempfile.mkdtemp(prefix="kiv-images-"))
        cls.addClassCleanup(shutil.rmtree, cls.made)
        for name, (_, recipe) in MADE.items():
            tool("convert", "-seed", "1", *recipe, str(cls.made / name))
        # Segments of many kinds, an old IPTC block among them, and one without APP0.
        tool("exiftool", "-q", "-Artist=Ann", "-XMP:Title=Title", "-IPTC:ObjectName=Old", "-Comment=note",
             "-o", str(cls.made / "rich.jpg"), str(cls.made / "photo.jpg"))
        tool("exiftool", "-q", "-JFIF:all=", "-o", str(cls.made / "bare.jpg"), str(cls.made / "rich.jpg"))
        tool("convert", "-seed", "1", "-size", "1500x1500", "xc:", "+noise", "Random", "-quality", "100",
             str(cls.made / "large.jpg"))
        (cls.made / "flash.swf").write_bytes(swf_file(550, 400))
        for path in cls.made.iterdir():
            cls.server.write(path.name, path.read_bytes())

    def fetch(self, script):
        response = self.server.run(f'<?kiv function note($level, $text) {{ echo "[$text]"; }} '
                                   f'set_error_handler("note"); {script}')
        self.assertEqual(response.status, 200)
        return response.body

    def serve_site(self):
        """An HTTP/1.0 peer that sends the files of the site, in small pieces."""
        def talk(peer):
            request = b""
            while not request.endswith(b"\r\n\r\n") and (more := peer.recv(65536)):
                request += more
            body = (self.server.site / request.split(b" ")[1].decode().lstrip("/")).read_bytes()
            answer = b"HTTP/1.0 200 OK\r\n\r\n" + body
            for start in range(0, len(answer), 1000):
                peer.sendall(answer[start:start + 1000])
        return f"http://127.0.0.1:{self.serve(talk)}/"

    def sizes(self, names, source):
        """For each name: the result and the info array, from getimagesize on source + name."""
        script = f"""foreach (explode(" ", "{' '.join(names)}") as $name) {{
            $size = getimagesize("{source}$name", $info);
            foreach ($info as $key => $body) $info[$key] = md5($body);
            $shown = is_array($size) ? implode("|", $size) . "|" . implode("|", array_keys($size)) : gettype($size);
            echo $name, "\\t", $shown, "\\t", implode(" ", array_keys($info)), "\\t", implode(" ", $info), "\\n";
        }}"""
        rows = self.fetch(script).decode().splitlines()
        return {row.split("\t")[0]: row.split("\t")[1:] for row in rows}

    def test_sizes_match_exiftool_and_identify_read_locally_and_over_http(self):
        names = [*MADE, "rich.jpg", "bare.jpg", "flash.swf"]
        oracle = {entry["SourceFile"].rsplit("/", 1)[1]: entry
                  for entry in json.loads(tool("exiftool", "-j", "-n", "-ImageWidth", "-ImageHeight", "-BitsPerSample",
                                               "-ColorComponents", *(str(self.made / name) for name in names)))}
        local = self.sizes(names, f"{self.server.site}/")
        self.assertEqual(self.sizes(names, self.serve_site()), local)
        for name in names:
            with self.subTest(name):
                expected = oracle[name]
                width, height = expected["ImageWidth"], expected["ImageHeight"]
                kind = 4 if name.endswith(".swf") else MADE.get(name, (2,))[0]
                fields = [width, height, kind, f'width="{width}" height="{height}"', 0, 1, 2, 3]
                if kind == 2:
                    fields[4:4] = [expected["BitsPerSample"], expected["ColorComponents"]]
                    fields += ["bits", "channels"]
                self.assertEqual(local[name][0], "|".join(map(str, fields)))
                if kind != 4:
                    self.assertEqual(tool("identify", "-format", "%w %h", f"{self.made / name}[0]").decode(),
                                     f"{width} {height}")
                bodies = segment_bodies(self.made / name) if kind == 2 else {}
                self.assertEqual(local[name][1:], [" ".join(bodies), " ".join(hashlib.md5(body).hexdigest()
                                                                              for body in bodies.values())])
        self.assertEqual(local["rich.jpg"][1], "APP0 APP1 APP13")

    def test_failures_through_apache(self):
        self.server.write("text.txt", "just text\n")
        self.server.write("ascii.png", (self.made / "photo.png").read_bytes().replace(b"\r\n", b"\n", 1))
        body = self.fetch('var_dump(getimagesize("text.txt"), getimagesize("missing.gif"), getimagesize("ascii.png"));')
        self.assertEqual(body.decode(), "[getimagesize: Unable to open 'missing.gif' for reading.]"
                                        "[PNG file corrupted by ASCII conversion]NULL\nbool(false)\nNULL\n")

    def embedded(self, source, spool):
        """What the page sends: the output of iptcembed, then the string it returned, if any."""
        data = "".join(f"\\x{byte:02x}" for byte in IPTC)
        return self.fetch(f'$r = iptcembed("{data}", "{source}", {spool}); if (is_string($r)) echo $r; '
                          f'else echo "|", var_export($r, true);')

    def check_embedded(self, original, result):
        """The datasets read back by three tools, the segment after APP0, and the same pixels."""
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "new.jpg"
            path.write_bytes(result)
            tags = json.loads(tool("exiftool", "-j", "-IPTC:all", str(path)))[0]
            self.assertEqual((tags["ObjectName"], tags["Keywords"], tags["Caption-Abstract"]),
                             ("Embedded!", ["one", "two"], "odd 5"))
            self.assertEqual(re.findall(r"^Iptc\.\S+\s+\w+\s+\d+\s+(.*)$", tool("exiv2", "-pi", path).decode(), re.M),
                             ["Embedded!", "one", "two", "odd 5"])
            self.assertEqual(tool("identify", "-format", "%[IPTC:2:5]", str(path)), b"Embedded!")
            markers = [marker for _, marker, _ in structure(path)]
            if 0xE0 in markers:
                self.assertEqual(markers[1:3], [0xE0, 0xED])
            self.assertEqual(markers.count(0xED), 1 if 0xE0 in markers else 0)
            compared = subprocess.run(["compare", "-metric", "AE", original, path, "null:"], capture_output=True)
            self.assertEqual(compared.stderr.strip(), b"0")
            return tags

    def test_iptcembed_writes_a_segment_that_the_tools_read_back(self):
        for name in ["photo.jpg", "rich.jpg"]:
            with self.subTest(name):
                original = self.made / name
                result = self.embedded(self.server.site / name, 0)
                self.assertNotIn(b"Old", result)
                tags = self.check_embedded(original, result)
                self.assertEqual(self.embedded(self.server.site / name, 1), result * 2)
                self.assertEqual(self.embedded(self.server.site / name, 2), result + b"|true")
                self.assertEqual(self.embedded(self.server.site / name, -1), b"|true")
                self.server.write("embedded.jpg", result)
                parsed = self.fetch('getimagesize("embedded.jpg", $info); foreach (iptcparse($info["APP13"]) as $k => $v)'
                                    ' echo $k, "=", implode(",", $v), ";";')
                keywords = ",".join(tags["Keywords"])
                listed = f"2#005={tags['ObjectName']};2#025={keywords};2#120={tags['Caption-Abstract']};"
                self.assertEqual(parsed.decode(), listed)

    def test_without_app0_nothing_is_inserted_and_an_old_segment_is_dropped(self):
        result = self.embedded(self.server.site / "bare.jpg", 0)
        original = (self.made / "bare.jpg").read_bytes()
        markers = [marker for _, marker, _ in structure(self.made / "bare.jpg")]
        self.assertTrue(0xE0 not in markers and 0xED in markers)
        self.assertLess(len(result), len(original))
        self.assertNotIn(b"Photoshop", result)
        with tempfile.NamedTemporaryFile(suffix=".jpg") as copy:
            copy.write(result)
            copy.flush()
            compared = subprocess.run(["compare", "-metric", "AE", self.made / "bare.jpg", copy.name, "null:"],
                                      capture_output=True)
        self.assertEqual(compared.stderr.strip(), b"0")

    def test_a_large_file_goes_out_byte_by_byte_unchanged(self):
        original = (self.made / "large.jpg").read_bytes()
        self.assertGreater(len(original), 5_000_000)
        result = self.embedded(self.server.site / "large.jpg", 2)
        self.assertEqual(result[-5:], b"|true")
        self.check_embedded(self.made / "large.jpg", result[:-5])


if __name__ == "__main__":
    unittest.main()
