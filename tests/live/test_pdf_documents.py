"""The pdf module's documents, text, graphics, bookmarks and annotations, read back by real PDF readers."""

import os
import re
import struct
import unittest
import zlib

from pdf_readers import outlines, pixels, read_pdf, tool_output
from script_host import ScriptTest

# Writes the document kept in memory to out.pdf once the script's body has run.
SAVE = """
function save($p, $name = "out.pdf") { $f = fopen($name, "w"); fwrite($f, pdf_get_buffer($p)); fclose($f); }
"""

STANDARD_FONTS = ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
                  "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
                  "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"]


def single(number):
    """A number as it comes back through the kit's 32-bit floats, printed with the default precision."""
    return format(struct.unpack("f", struct.pack("f", number))[0], ".14G")


def content_streams(document):
    """The page contents of an uncompressed document, or of a compressed one."""
    streams = re.findall(rb"stream\n(.*?)\nendstream", document, re.DOTALL)
    return b"".join(zlib.decompress(s) if s.startswith(b"x") else s for s in streams)


class PdfTest(ScriptTest):
    def document(self, body, settings=()):
        """Runs the body on $p, a document in memory with one page open, and gives the output and the file."""
        output = self.run_scripts(SAVE + '$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 300, 400);\n' +
                                  body + '\npdf_end_page($p); pdf_close($p); save($p);', settings=settings)
        self.assertTrue((self.site / "out.pdf").exists(), output)
        data = (self.site / "out.pdf").read_bytes()
        read_pdf(self, data)
        return output, data

    def assert_fatal_errors(self, cases, last):
        """Runs each body of `cases` in a request of its own, on $p with a page open, and then `last`: each body
        must end its script with the kit's fatal error, whose text ends in the case's message. Gives what
        `last` printed after its "<"."""
        scripts = [f'echo "<";\n$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 100, 100);\n{body}\n'
                   'echo "not reached";' for body in cases] + [last]
        pieces = self.run_scripts(*scripts).split("<")[1:]
        self.assertEqual(len(pieces), len(cases) + 1)
        for (body, message), piece in zip(cases.items(), pieces):
            with self.subTest(body):
                self.assertRegex(piece, r"^\s*Fatal error: PDFlib error: .*" + re.escape(message))
                self.assertNotIn("not reached", piece)
        return pieces[-1]


class Results(PdfTest):
    def test_exact_results_of_fonts_values_and_bookmarks(self):
        output, _ = self.document("""
            $helv = pdf_findfont($p, "Helvetica", "winansi");
            show($helv, pdf_findfont($p, "Helvetica", "winansi"), pdf_findfont($p, "Helvetica", "macroman"),
                 pdf_findfont($p, "Helvetica", "nope"), pdf_findfont($p, "helvetica", "winansi"),
                 pdf_findfont($p, "Symbol", "winansi"), pdf_findfont($p, "Symbol", "builtin")); echo "\n";
            pdf_setfont($p, 3, 12);
            show(pdf_get_font($p), pdf_get_fontname($p), pdf_get_fontsize($p), pdf_get_majorversion(),
                 pdf_get_minorversion()); echo "\n";
            pdf_setfont($p, $helv, 12);
            show(pdf_stringwidth($p, "Hello", $helv, 12), pdf_stringwidth($p, "Hello"),
                 pdf_get_value($p, "capheight", $helv), pdf_get_value($p, "ascender", $helv),
                 pdf_get_value($p, "descender", $helv), pdf_get_value($p, "font", 7)); echo "\n";
            pdf_set_char_spacing($p, 1); pdf_set_word_spacing($p, 10);
            show(pdf_stringwidth($p, "a b", $helv, 10)); echo "\n";
            pdf_set_char_spacing($p, 0); pdf_set_word_spacing($p, 0);
            show(pdf_add_bookmark($p, "one"), pdf_add_bookmark($p, "two", 1), pdf_add_outline($p, "three", 1, 1)); echo "\n";
            show(pdf_show_boxed($p, "", 10, 390, 100, 100, "left"),
                 pdf_show_boxed($p, "aaa bbb ccc ddd", 10, 390, 200, 100, "left"),
                 pdf_show_boxed($p, "aaa bbb ccc ddd", 10, 390, 40, 13, "center"),
                 pdf_show_boxed($p, "aaa bbb ccc ddd", 10, 390, 40, 13, "right", "blind"),
                 pdf_show_boxed($p, "abcdefghij", 10, 390, 0.5, 100, "justify"),
                 pdf_show_boxed($p, "abcdefghij", 10, 390, 10, 100, "fulljustify")); echo "\n";
            pdf_set_value($p, "compress", 0);
            show(pdf_get_value($p, "compress"), pdf_get_parameter($p, "imagewarning"),
                 pdf_get_parameter($p, "binding"), strlen(pdf_get_buffer($p)) == strlen(pdf_get_buffer($p))); echo "\n";
            pdf_end_page($p);
            show(pdf_get_font($p)); echo "\n";
            pdf_begin_page($p, 300, 400);
            show(pdf_get_font($p), pdf_get_fontname($p), pdf_get_fontsize($p)); echo "\n";
        """)
        self.assertEqual(output.splitlines(), [
            "1 1 2 false false false 3 ",
            "3 'Symbol' 12 4 0 ",
            f"{single(27.336)} {single(27.336)} {single(0.729)} {single(0.729)} {single(-0.218)} 1 ",
            # (556 + 278 + 556) * 10 / 1000 + 3 characters * 1 + 1 blank * 10
            f"{single(26.9)} ",
            "1 2 3 ",
            # 12 points a line and 6.672 an "a": a box of 13 holds one line, "aaa", and its blank;
            # nothing fits a box narrower than a letter; a box of 100 holds 8 lines of 10 points: a letter
            # each up to "f" and "g" (3.336 + 6.672 > 10), then "hi", which leaves "j"
            "0 0 11 11 10 1 ",
            "0 'true' 'Kiv' true ",
            "0 ",
            "0 false 0",
        ])

    def test_warnings_and_results_after_them(self):
        output, _ = self.document("""
            show(pdf_set_font($p, "Nope", 12, "winansi")); echo "\n";
            show(pdf_get_value($p, "imagewidth")); echo "\n";
            show(pdf_setpolydash($p, array(3, 2.5, "x", "3", null)), pdf_setpolydash($p, 4)); echo "\n";
            show(pdf_set_value($p, "nothing", 1), pdf_get_value($p, "nothing"), pdf_get_parameter($p, "nothing")); echo "\n";
            show(pdf_get_majorversion(1), pdf_stringwidth($p, "a", 1), pdf_open(1, 2), pdf_show_boxed($p, "a")); echo "\n";
            show(pdf_begin_page("nope", 1, 1)); echo "\n";
        """)
        self.assertEqual(output.splitlines(), [
            "[Font Nope not found]false ",
            "[Wrong parameter count for pdf_get_value()]NULL ",
            "[PDFlib set_polydash: illegal darray value][PDFlib set_polydash: illegal darray value]"
            "[PDFlib set_polydash: illegal darray value]true true ",
            "[Internal PDFlib warning: Unknown parameter 'nothing']"
            "[Internal PDFlib warning: Unknown parameter 'nothing']"
            "[Internal PDFlib warning: Unknown parameter 'nothing']true 0 false ",
            "[Wrong parameter count for pdf_get_majorversion()][Wrong parameter count for pdf_stringwidth()]"
            "[Wrong parameter count for pdf_open()][Wrong parameter count for pdf_show_boxed()]NULL NULL NULL NULL ",
            "[pdf_begin_page(): supplied argument is not a valid pdf object resource]NULL",
        ])

    def test_fatal_errors_end_the_script_and_spare_the_next_request(self):
        """Each script has a fatal kit error; the next request, in the same process, is unaffected."""
        cases = {
            "pdf_begin_page($p, 10, 10);": "begin_page is not allowed in page scope",
            "pdf_end_page($p); pdf_end_page($p);": "end_page is not allowed in document scope",
            "pdf_close($p);": "close is not allowed in page scope",
            "pdf_lineto($p, 1, 1);": "lineto is not allowed in page scope",
            "pdf_moveto($p, 1, 1); pdf_setlinewidth($p, 2);": "setlinewidth is not allowed in path scope",
            "pdf_moveto($p, 1, 1); pdf_end_page($p);": "A path must be painted or ended before its content ends",
            "pdf_save($p); pdf_end_page($p);": "Every save must be matched by a restore before the content ends",
            "pdf_restore($p);": "restore without a matching save",
            "pdf_show($p, 'x');": "No font set for the text",
            "pdf_translate($p, acos(2), 1);": "Illegal value: a number must be finite",
            "pdf_translate($p, 1e39, 1);": "Illegal value: a number must be finite",
            "pdf_translate($p, -1e999, 1);": "Illegal value: a number must be finite",
            "pdf_arc($p, 3e38, 0, 3e38, 0, 90);": "Illegal value: a computed number is beyond",
            "pdf_setfont($p, 0, 12);": "Illegal font handle -1",
            "pdf_setfont($p, -2147483647 - 1, 12);": "Illegal font handle -2147483649",
            "pdf_setfont($p, 2147483647, 12);": "Illegal font handle 2147483646",
            "pdf_setfont($p, 1, 12);": "Illegal font handle 0",
            "pdf_setcolor($p, 'fill', 'spot', 1e20, 0);": "Illegal handle",
            "pdf_setcolor($p, 'fill', 'spot', 1, 0);": "Illegal spot colour handle",
            "pdf_setcolor($p, 'fill', 'lab', 1, 0);": "Unknown colour space 'lab'",
            "pdf_setlinejoin($p, 3);": "Illegal value 3 for the line join",
            "pdf_setlinecap($p, -1);": "Illegal value -1 for the line cap",
            "pdf_setmiterlimit($p, 0.5);": "Illegal value for the miter limit",
            "pdf_setflat($p, 101);": "Illegal value for flatness",
            "pdf_setdash($p, -1, 2);": "Illegal value for a dash length",
            "pdf_skew($p, 270, 0);": "Illegal value 270 for a skew angle",
            "pdf_scale($p, 0, 1); pdf_setmatrix($p, 1, 0, 0, 1, 0, 0);": "cannot be inverted",
            "pdf_circle($p, 1, 1, -1);": "Illegal value for a radius",
            "pdf_set_text_rendering($p, 8);": "Illegal value 8 for textrendering",
            "pdf_set_parameter($p, 'transition', 'zoom');": "Illegal value 'zoom' for transition",
            "pdf_makespotcolor($p, '');": "a name must not be empty",
            "pdf_makespotcolor($p, \"a\\0b\");": "a name cannot hold a NUL",
            "pdf_show_boxed($p, 'x', 0, 0, 1, 1, 'middle');": "Unknown text box mode 'middle'",
            "pdf_stringwidth($p, 'x');": "Illegal font handle -1",
            "pdf_add_bookmark($p, 'x', 1);": "Illegal value 1 for the parent bookmark",
            "pdf_add_locallink($p, 0, 0, 1, 1, 0, 'fitpage');": "Illegal page number 0",
            "pdf_add_locallink($p, 0, 0, 1, 1, 3, 'fitpage'); pdf_end_page($p); pdf_close($p);":
                "A link points to page 3, which the document does not have",
            "pdf_add_weblink($p, 0, 0, 1, 1, 'x'); pdf_add_note($p, 0, 0, 1, 1, 'a', 'b', 'star', 0);":
                "Unknown icon 'star'",
            "pdf_end_page($p); pdf_begin_pattern($p, 10, 10, 0, 10, 1);": "a pattern's steps must not be 0",
            "pdf_end_page($p); $t = pdf_begin_pattern($p, 10, 10, 10, 10, 1); pdf_setcolor($p, 'fill', 'pattern', $t);":
                "A pattern inside its own definition is not allowed in pattern scope",
            "pdf_end_page($p); pdf_begin_page($p, 0, 10);": "width and height must be greater than 0",
            "pdf_set_info($p, \"\\0x\", 'y');": "Illegal value for an information key",
        }
        self.assertEqual(self.assert_fatal_errors(cases, 'echo "<", pdf_get_majorversion(), ">";'), "4>")


class Documents(PdfTest):
    def test_texts_info_and_fonts_read_back(self):
        lines = ["plain (parens) back\\slash", "caf\xe9 na\xefve \xc5ngstr\xf6m \x80 \x8a"]
        php_lines = ["plain (parens) back\\\\slash", "caf\\xe9 na\\xefve \\xc5ngstr\\xf6m \\x80 \\x8a"]
        fonts = "".join(
            f'pdf_setfont($p, pdf_findfont($p, "{name}", "{"builtin" if name in ("Symbol", "ZapfDingbats") else ["winansi", "macroman", "builtin"][i % 3]}"), 8);'
            f' pdf_show_xy($p, "abc", 10, {390 - 10 * i});\n' for i, name in enumerate(STANDARD_FONTS))
        body = f"""
            $f = pdf_findfont($p, "Times-Roman", "winansi"); pdf_setfont($p, $f, 10);
            pdf_show_xy($p, "{php_lines[0]}", 100, 300); pdf_continue_text($p, "{php_lines[1]}");
            {fonts}
            pdf_set_info_title($p, "T(i)tle \\\\ \\r\\n x"); pdf_set_info_author($p, "Au");
            pdf_set_info_subject($p, "Su"); pdf_set_info_keywords($p, "Ke"); pdf_set_info_creator($p, "Cr");
            pdf_set_info($p, "Odd #/()<> \\xe9 key", "v");
        """
        (self.site / "request.txt").write_text("")
        script = body.encode("latin-1").decode("latin-1")
        output, data = self.document(script)
        self.assertEqual(output, "")
        text = read_pdf(self, data)
        self.assertIn(lines[0], text)
        self.assertIn("café naïve Ångström € Š", text)
        info = tool_output(data, "pdfinfo")
        for key, value in [("Title", "T(i)tle \\"), ("Author", "Au"), ("Subject", "Su"), ("Keywords", "Ke"),
                           ("Creator", "Cr"), ("Producer", "Kiv"), ("Page size", "300 x 400 pts")]:
            self.assertRegex(info, rf"{key}:\s+{re.escape(value)}")
        self.assertIn(b"/Odd#20#23#2F#28#29#3C#3E#20#E9#20key", data)
        fonts = tool_output(data, "pdffonts").splitlines()[2:]
        listed = {line.split()[0]: line.split()[3] for line in fonts}
        self.assertEqual(set(listed), set(STANDARD_FONTS))
        self.assertEqual(listed["Helvetica"], "MacRoman")
        self.assertEqual(listed["Courier"], "WinAnsi")
        self.assertTrue(all(" no " in line for line in fonts))

    def test_bookmarks_links_notes_and_attachment(self):
        (self.site / "attached.bin").write_bytes(bytes(range(256)) * 3)
        _, data = self.document("""
            pdf_add_bookmark($p, "Chapter (1)", 0, 1);
            pdf_add_bookmark($p, "Section 1.1", 1);
            pdf_add_bookmark($p, "Closed", 0, 0);
            pdf_add_bookmark($p, "Hidden", 3);
            pdf_set_border_style($p, "dashed", 2); pdf_set_border_color($p, 1, 0, 0); pdf_set_border_dash($p, 2, 1);
            pdf_add_weblink($p, 10, 10, 50, 20, "http://example.invalid/a(b)");
            pdf_add_pdflink($p, 10, 30, 50, 40, "other.pdf", 2, "fitwidth");
            pdf_add_locallink($p, 10, 50, 50, 60, 2, "retain");
            pdf_add_launchlink($p, 10, 70, 50, 80, "prog\\\\x");
            pdf_add_note($p, 60, 10, 90, 40, "contents", "title", "comment", 1);
            pdf_add_annotation($p, 60, 50, 90, 80, "ann-title", "ann-content");
            show(pdf_attach_file($p, 100, 10, 120, 30, "attached.bin", "desc", "me", "application/octet-stream", "paperclip"));
            pdf_end_page($p); pdf_begin_page($p, 200, 250); pdf_add_bookmark($p, "Page two");
        """)
        tree = outlines(data)
        self.assertEqual([(item["title"], item["open"], item["destpageposfrom1"]) for item in tree],
                         [("Chapter (1)", True, 1), ("Closed", False, 1), ("Page two", True, 2)])
        self.assertEqual([kid["title"] for kid in tree[0]["kids"]], ["Section 1.1"])
        self.assertEqual([kid["title"] for kid in tree[1]["kids"]], ["Hidden"])
        self.assertIn(b"/Count 2", data)  # the root shows the chapter, its section, the closed item, page two
        self.assertIn(b"/Count -1", data)
        listing = tool_output(data, "pdfdetach", "-list")
        self.assertIn("attached.bin", listing)
        saved = self.root / "saved.bin"
        tool_output(data, "pdfdetach", "-save", "1", "-o", str(saved))
        self.assertEqual(saved.read_bytes(), bytes(range(256)) * 3)
        for kind in [b"/S/URI/URI(http://example.invalid/a\\(b\\))", b"/S/GoToR/F(other.pdf)/D[1 /FitH null]",
                     b"/S/Launch/F(prog\\\\x)", b"/Border[0 0 2[2 1]]/C[1 0 0]", b"/Name/Comment/Open true",
                     b"/Contents(ann-content)/T(ann-title)/Name/Note/Open true", b"/Subtype/application#2Foctet-stream"]:
            self.assertIn(kind, data)

    def test_a_page_renders_as_drawn(self):
        """A red rectangle and a line of black text land where they were put (72 dpi: one pixel a point)."""
        _, data = self.document("""
            pdf_setrgbcolor_fill($p, 1, 0, 0); pdf_rect($p, 100, 100, 50, 30); pdf_fill($p);
            pdf_setgray($p, 0); pdf_setfont($p, pdf_findfont($p, "Helvetica-Bold", "winansi"), 20);
            pdf_show_xy($p, "HHHH", 20, 300);
        """)
        width, height, rows = pixels(data)
        self.assertEqual((width, height), (300, 400))
        self.assertEqual(rows[400 - 115][125], (255, 0, 0))
        self.assertEqual(rows[400 - 135][125], (255, 255, 255))
        text_row = rows[400 - 307]
        self.assertTrue(any(pixel == (0, 0, 0) for pixel in text_row[20:90]))
        self.assertTrue(all(pixel == (255, 255, 255) for pixel in text_row[100:]))
        self.assertTrue(all(pixel == (255, 255, 255) for pixel in rows[400 - 330][0:100]))

    def test_numbers_are_finite_fixed_and_never_minus_zero(self):
        _, data = self.document("""
            pdf_set_value($p, "compress", 0);
            pdf_translate($p, -0.0, 0.1); pdf_scale($p, 1e-7, 123456789); pdf_rotate($p, 90);
            pdf_setlinewidth($p, 3e38); pdf_setdash($p, 0, 0); pdf_setpolydash($p, array());
            pdf_arc($p, 0, 0, 10, 1e30, 0); pdf_arcn($p, 0, 0, 10, 0, -1e30); pdf_stroke($p);
            pdf_rotate($p, -90); pdf_skew($p, 45, -45);
            pdf_setcolor($p, "both", "cmyk", 0, 0, 0, 1); pdf_setcolor($p, "fill", "rgb", 0.5, 0.25);
        """)
        content = content_streams(data).decode("latin-1")
        self.assertIn("1 0 0 1 0 0.1 cm", content)
        self.assertIn("0.0000001 0 0 123456792 0 0 cm", content)
        self.assertIn("300000000549775575777803994281145270272.0 w", content)  # an integer that large is refused
        self.assertIn("0 1 -1 0 0 0 cm", content)
        self.assertEqual(content.count("[] 0 d"), 2)
        self.assertIn("0 0 0 1 k\n0 0 0 1 K\n0.5 0.25 0 rg", content)
        self.assertNotRegex(data.decode("latin-1"), r"(?i)nan|inf(?!o)|\de[+-]|-0(?![.\d])")
        self.assertLess(content.count(" c\n"), 20)  # the huge sweeps drew at most a turn each

    def test_spot_colours_patterns_and_templates(self):
        _, data = self.document("""
            pdf_end_page($p);
            $tile = pdf_begin_pattern($p, 10, 10, 10, 10, 1);
            pdf_setrgbcolor_fill($p, 0, 0, 1); pdf_rect($p, 0, 0, 5, 5); pdf_fill($p); pdf_end_pattern($p);
            $mask = pdf_begin_pattern($p, 8, 8, 8, 8, 2); pdf_circle($p, 4, 4, 3); pdf_fill($p); pdf_end_pattern($p);
            $form = pdf_begin_template($p, 50, 50);
            pdf_setfont($p, pdf_findfont($p, "Courier", "winansi"), 10); pdf_show_xy($p, "form", 5, 20);
            pdf_end_template($p);
            pdf_begin_page($p, 300, 400);
            pdf_setcolor($p, "fill", "cmyk", 0, 1, 0, 0);
            $spot = pdf_makespotcolor($p, "Brand Red/#1");
            pdf_setcolor($p, "fill", "spot", $spot, 0.5); pdf_rect($p, 0, 0, 10, 10); pdf_fill($p);
            pdf_setcolor($p, "fill", "pattern", $tile); pdf_rect($p, 20, 0, 30, 30); pdf_fill($p);
            pdf_setcolor($p, "fill", "spot", $spot, 1);
            pdf_setcolor($p, "fill", "pattern", $mask); pdf_rect($p, 60, 0, 30, 30); pdf_fill($p);
            show($tile, $mask, $form, $spot);
        """)
        self.assertIn(b"[/Separation/Brand#20Red#2F#231/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 1 0 0]/N 1>>]", data)
        self.assertIn(b"/Subtype/Form/BBox[0 0 50 50]", data)
        self.assertIn(b"/PaintType 2", data)


class Outputs(PdfTest):
    def test_named_files_and_the_checks_on_their_names(self):
        os.mkfifo(self.site / "fifo")
        output = self.run_scripts("""
            $p = pdf_new();
            show(pdf_open_file($p, "/elsewhere/out.pdf"), pdf_open_file($p, "out\\0.pdf"), file_exists("out"));
            show(pdf_open_file($p, "fifo"));
            show(pdf_open_file($p, "named.pdf"));
            pdf_begin_page($p, 100, 100);
            show(pdf_attach_file($p, 0, 0, 9, 9, "/etc/hostname", "", "", "", "pushpin"),
                 pdf_attach_file($p, 0, 0, 9, 9, "fifo", "", "", "", "pushpin"));
            pdf_end_page($p); pdf_close($p);
        """, settings=[f"open_basedir={self.site}"])
        self.assertEqual(output, "".join([
            "[open_basedir restriction in effect. File is in wrong directory]false false false ",
            # a FIFO without a reader is refused at once
            "[Internal PDFlib warning: Cannot create output file 'fifo': No such device or address]false ",
            "true ",
            "[open_basedir restriction in effect. File is in wrong directory]"
            "[Internal PDFlib warning: Cannot read the file 'fifo' to attach]false true",
        ]))
        read_pdf(self, self.site / "named.pdf")
        self.assertNotIn(b"/FileAttachment", (self.site / "named.pdf").read_bytes())

    def test_file_streams(self):
        """The document holds its stream: closing it early loses nothing. Pipes and read-only files are refused."""
        output = self.run_scripts(SAVE + """
            $fp = fopen("stream.pdf", "w");
            $p = pdf_open($fp);
            fclose($fp);
            pdf_begin_page($p, 100, 100);
            show(pdf_attach_file($p, 0, 0, 9, 9, "/dev/zero", "", "", "", "pushpin"));
            pdf_end_page($p); show(pdf_close($p));
            $pipe = popen("cat", "w"); show(pdf_open($pipe)); pclose($pipe);
            $read = fopen("stream.pdf", "r"); show(pdf_open($read));
            $unfinished = pdf_new(); pdf_open_file($unfinished, "unfinished.pdf"); pdf_begin_page($unfinished, 9, 9);
        """)
        self.assertEqual(output, "[Internal PDFlib warning: Cannot read the file '/dev/zero' to attach]true "
                                 "true [pdf_open(): supplied resource is not a valid File-Handle resource]NULL false")
        read_pdf(self, self.site / "stream.pdf")
        self.assertEqual((self.site / "unfinished.pdf").read_bytes(), b"%PDF-1.3\n%\xe2\xe3\xcf\xd3\n")


if __name__ == "__main__":
    unittest.main()
