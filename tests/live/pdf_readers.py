"""What real PDF readers make of a document: every pdf test hands each file it writes to `read_pdf`, which fails
unless `qpdf --check` passes with exit 0 (3 means warnings) and poppler renders and extracts it silently."""

import json
import pathlib
import subprocess
import tempfile


def run_tool(*command, data=None):
    return subprocess.run(command, input=data, capture_output=True, timeout=120)


def read_pdf(test, document):
    """Checks the bytes or the file, and gives the text that pdftotext extracts, page by page (form feeds)."""
    with tempfile.TemporaryDirectory(prefix="kiv-pdf-") as scratch:
        path = pathlib.Path(scratch) / "checked.pdf"
        path.write_bytes(document if isinstance(document, bytes) else pathlib.Path(document).read_bytes())
        check = run_tool("qpdf", "--check", path)
        test.assertEqual(check.returncode, 0, check.stdout.decode() + check.stderr.decode())
        render = run_tool("pdftoppm", "-r", "20", "-png", path, pathlib.Path(scratch) / "page")
        test.assertEqual((render.returncode, render.stderr.decode()), (0, ""))
        text = run_tool("pdftotext", "-layout", path, "-")
        test.assertEqual((text.returncode, text.stderr.decode()), (0, ""))
        return text.stdout.decode("utf-8")


def tool_output(document, *command):
    """The standard output of a poppler or qpdf tool run on the document, which must already have passed."""
    with tempfile.TemporaryDirectory(prefix="kiv-pdf-") as scratch:
        path = pathlib.Path(scratch) / "read.pdf"
        path.write_bytes(document)
        return run_tool(*command, path).stdout.decode("utf-8", errors="replace")


def outlines(document):
    return json.loads(tool_output(document, "qpdf", "--json", "--json-key=outlines"))["outlines"]


def pixels(document, dpi=72):
    """The first page as (width, height, rows of RGB triples), from pdftoppm's PPM."""
    with tempfile.TemporaryDirectory(prefix="kiv-pdf-") as scratch:
        path = pathlib.Path(scratch) / "page.pdf"
        path.write_bytes(document)
        ppm = run_tool("pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", path).stdout
        header, rest = ppm.split(b"\n", 3)[:3], ppm.split(b"\n", 3)[3]
        width, height = map(int, header[1].split())
        rows = [[tuple(rest[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
        return width, height, rows
