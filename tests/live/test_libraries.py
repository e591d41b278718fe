"""The C libraries of the modules: where the build defers them, each is mapped into the process only when a
script first calls one of its functions, and then works as if it had been there from the start."""

import base64
import platform
import unittest

from script_host import ScriptTest

LIBRARIES = ["gd", "freetype", "png16", "tiff", "pq", "mariadb", "odbc"]
DEFERRED = platform.machine() in ("x86_64", "AMD64")

# A grey pixel in each format, for the pdf module's readers.
PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==")
TIFF = base64.b64decode("SUkqAAgAAAAJAAABAwABAAAAAQAAAAEBAwABAAAAAQAAAAIBAwABAAAACAAAAAMBAwABAAAAAQAAAAYBAwABAAAA"
                        "AQAAABEBBAABAAAAegAAABUBAwABAAAAAQAAABYBAwABAAAAAQAAABcBBAABAAAAAQAAAAAAAACA")

# Each step calls one library first, in an order in which none has brought the next one yet (libgd brings
# FreeType, libpng and libtiff): its code, what it prints, and the library that it brings.
STEPS = [
    ('echo pdf_open_png($pdf, "one.png");', "1", "png16"),
    ('echo pdf_open_tiff($pdf, "one.tif");', "2", "tiff"),
    ('echo implode(",", imagettfbbox(10, 0, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""));',
     "-1,-1,-1,-1,-1,-1,-1,-1", "freetype"),
    ("echo imagesx(imagecreate(3, 2));", "3", "gd"),
    ('show(pg_connect("host=127.0.0.1 port=1 dbname=none"));',
     '[pg_connect() unable to connect to PostgreSQL server: connection to server at "127.0.0.1", port 1 failed: '
     "Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n]false ", "pq"),
    ('echo mysql_escape_string("a\'b\\0c"); show(mysql_connect("127.0.0.1:1", "nobody", "none"));',
     "a\\'b\\0c[Can't connect to server on '127.0.0.1' (115)]"
     "[MySQL Connection Failed: Can't connect to server on '127.0.0.1' (115)\n]false ", "mariadb"),
    ('show(odbc_connect("absent", "nobody", "none"));',
     "[SQL error: [unixODBC][Driver Manager]Data source name not found and no default driver specified, "
     "SQL state IM002 in SQLConnect]false ", "odbc"),
]

# After each step the script lists what is mapped, as it finds it in /proc/self/maps.
SCRIPT = """
function mapped() {
    $maps = implode("", file("/proc/self/maps"));
    $found = array();
    foreach (array(%s) as $name) if (strpos($maps, "/lib$name.so") !== false) $found[] = $name;
    echo "[", implode(" ", $found), "]\\n";
}
$pdf = pdf_new();
pdf_open_file($pdf, "out.pdf");
mapped();
""" % ", ".join(f'"{name}"' for name in LIBRARIES) + "".join(f"{code} mapped();\n" for code, _, _ in STEPS)


class Libraries(ScriptTest):
    def test_each_library_arrives_with_the_first_call_that_needs_it(self):
        (self.site / "one.png").write_bytes(PNG)
        (self.site / "one.tif").write_bytes(TIFF)
        brought = []
        expected = ["[]" if DEFERRED else f"[{' '.join(LIBRARIES)}]"]
        for _, output, library in STEPS:
            brought.append(library)
            mapped = [name for name in LIBRARIES if name in brought or not DEFERRED]
            expected.append(f"{output}[{' '.join(mapped)}]")
        self.assertEqual(self.run_scripts(SCRIPT), "\n".join(expected))


if __name__ == "__main__":
    unittest.main()
