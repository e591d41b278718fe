"""PDF documents through real Apache: one document of every feature streamed to the response, to a file stream, to
a named file and in memory, and what a fatal kit error leaves for the next request."""

import re
import unittest

from apache import ApacheTestCase
from pdf_readers import outlines, read_pdf, tool_output
from test_pdf_documents import STANDARD_FONTS
from test_pdf_images import IMAGES, fixtures, image_rows, placed

# The twelve text fonts take the three encodings in turn; the two symbol fonts have only their own.
ENCODINGS = {name: "builtin" if name in ("Symbol", "ZapfDingbats") else ("winansi", "macroman", "builtin")[n % 3]
             for n, name in enumerate(STANDARD_FONTS)}
# What pdftotext gives for the word that each text font shows.
ACCENTED = {"winansi": "café", "macroman": "café", "builtin": "cafe"}
ATTACHED = bytes(range(256)) * 3

# Three pages written by `make($p)` once the output is open: text in all the standard fonts, paths, colours and a
# template placed twice; images of every kind; links, notes and an attachment. `make` answers the handles, bookmark
# numbers and counts that the calls gave, in order, and notes the output's length after each page in $lengths.
DOCUMENT = r"""<?kiv
function ended($p) {
    pdf_end_page($p);
    if (isset($GLOBALS["lengths"])) $GLOBALS["lengths"][] = ob_get_length();
}

function texts($p, &$made) {
    $fonts = array(%(fonts)s);
    // The standard encoding has no "é" of its own.
    $word = array("winansi" => "caf\xe9", "macroman" => "caf\x8e", "builtin" => "cafe");
    $y = 470;
    foreach ($fonts as $name => $encoding) {
        $made[] = $font = pdf_findfont($p, $name, $encoding);
        pdf_setfont($p, $font, 10);
        $symbols = $name == "Symbol" || $name == "ZapfDingbats";
        pdf_show_xy($p, $symbols ? "abc" : "$name $encoding $word[$encoding]", 20, $y);
        $y -= 13;
    }
    $made[] = $bold = pdf_findfont($p, "Times-Bold", "winansi");
    pdf_setfont($p, $bold, 12);
    pdf_show_xy($p, "Texts (in parens) and a back\\slash", 20, 570);
    pdf_continue_text($p, "caf\xe9 na\xefve \xc5ngstr\xf6m \x80 \x8a");
    pdf_set_text_pos($p, 20, 530);
    pdf_show($p, "shown at the text position");
    pdf_show($p, " and after it");
    // Courier is 6 points a letter at 10 points: the box takes ten letters a line and two lines.
    pdf_setfont($p, pdf_findfont($p, "Courier", "winansi"), 10);
    $made[] = pdf_show_boxed($p, "aaaa bbbb cccc dddd eeee", 20, 520, 60, 25, "left");
}

function drawing($p, $tile, $dots, $stamp, &$made) {
    pdf_setgray_fill($p, 0.5); pdf_setrgbcolor_stroke($p, 1, 0, 0);
    pdf_rect($p, 20, 20, 40, 40); pdf_fill_stroke($p);
    pdf_setcolor($p, "fill", "cmyk", 0, 0.5, 1, 0);
    pdf_moveto($p, 70, 20); pdf_lineto($p, 110, 20); pdf_curveto($p, 110, 50, 90, 60, 70, 60);
    pdf_closepath_fill_stroke($p);
    $made[] = $spot = pdf_makespotcolor($p, "Brand Orange");
    pdf_setcolor($p, "fill", "spot", $spot, 0.5); pdf_circle($p, 140, 40, 20); pdf_fill($p);
    pdf_setcolor($p, "fill", "pattern", $tile); pdf_rect($p, 170, 20, 40, 40); pdf_fill($p);
    pdf_setcolor($p, "fill", "spot", $spot, 1);
    pdf_setcolor($p, "fill", "pattern", $dots); pdf_rect($p, 220, 20, 40, 40); pdf_fill($p);
    pdf_setgray_stroke($p, 0); pdf_setlinewidth($p, 2);
    pdf_arc($p, 60, 120, 30, 0, 270); pdf_stroke($p);
    pdf_arcn($p, 140, 120, 30, 0, 270); pdf_stroke($p);
    pdf_place_image($p, $stamp, 280, 20, 1);
    pdf_place_image($p, $stamp, 340, 20, 1);
}

function images($p, &$made) {
    %(images)s
    $made[] = $mask = pdf_open_image_file($p, "png", "mask.png", "mask", 0);
    $made[] = $masked = pdf_open_image_file($p, "jpeg", "rgb.jpg", "masked", $mask);
    $made[] = $raw = pdf_open_image($p, "raw", "memory", "\xff\0\0\0\0\xff", 6, 2, 1, 3, 8, "");
    $made[] = $gd = pdf_open_memory_image($p, imagecreatefromgif("two.gif"));
    $made[] = $fax = pdf_open_ccitt($p, "black.g4", 64, 32, 0, -1, 0);
    foreach (array($masked, $raw, $gd, $fax) as $n => $i) pdf_place_image($p, $i, 10 + 70 * $n, 350, 1);
    pdf_add_thumbnail($p, $raw);
}

function links($p, &$made) {
    pdf_setfont($p, pdf_findfont($p, "Helvetica", "macroman"), 10);
    pdf_show_xy($p, "Links and notes", 20, 280);
    pdf_set_border_style($p, "dashed", 2); pdf_set_border_color($p, 0, 0, 1); pdf_set_border_dash($p, 3, 1);
    pdf_add_weblink($p, 10, 10, 50, 30, "http://example.invalid/a(b)");
    pdf_add_pdflink($p, 10, 40, 50, 60, "other.pdf", 2, "fitwidth");
    pdf_add_locallink($p, 10, 70, 50, 90, 1, "fitpage");
    pdf_add_launchlink($p, 10, 100, 50, 120, "program");
    pdf_add_note($p, 60, 10, 100, 50, "note (contents)", "note title", "comment", 1);
    pdf_add_annotation($p, 60, 60, 100, 100, "annotation title", "annotation contents");
    $made[] = pdf_attach_file($p, 110, 10, 130, 30, "attached.bin", "some bytes", "an author",
                              "application/octet-stream", "paperclip");
}

function make($p) {
    $made = array();
    foreach (array("title" => "All (of it) \\ caf\xe9", "author" => "An Author", "subject" => "Every feature",
                   "keywords" => "pdf, test", "creator" => "The live test") as $key => $value) {
        call_user_func("pdf_set_info_$key", $p, $value);
    }
    pdf_set_info($p, "Department", "Documents");
    $made[] = $stamp = pdf_begin_template($p, 50, 30);
    pdf_setfont($p, pdf_findfont($p, "Courier", "winansi"), 10); pdf_show_xy($p, "stamp", 5, 10);
    pdf_end_template($p);
    $made[] = $tile = pdf_begin_pattern($p, 10, 10, 10, 10, 1);
    pdf_setrgbcolor_fill($p, 0, 0, 1); pdf_rect($p, 0, 0, 5, 5); pdf_fill($p);
    pdf_end_pattern($p);
    $made[] = $dots = pdf_begin_pattern($p, 8, 8, 8, 8, 2);
    pdf_circle($p, 4, 4, 3); pdf_fill($p);
    pdf_end_pattern($p);

    pdf_begin_page($p, 400, 600);
    $made[] = $text = pdf_add_bookmark($p, "Text (1)", 0, 1);
    $made[] = pdf_add_bookmark($p, "Fonts", $text, 1);
    texts($p, $made);
    $made[] = $paths = pdf_add_bookmark($p, "Paths", 0, 0);
    $made[] = pdf_add_bookmark($p, "Template", $paths, 1);
    drawing($p, $tile, $dots, $stamp, $made);
    ended($p);

    pdf_begin_page($p, 300, 400);
    $made[] = $images = pdf_add_bookmark($p, "Images: caf\xe9", 0, 1);
    $made[] = pdf_add_bookmark($p, "Masked", $images, 1);
    images($p, $made);
    ended($p);

    pdf_begin_page($p, 200, 300);
    $made[] = pdf_add_bookmark($p, "Links", 0, 1);
    links($p, $made);
    ended($p);
    pdf_close($p);
    return $made;
}
""" % {"fonts": ", ".join(f'"{name}" => "{encoding}"' for name, encoding in ENCODINGS.items()),
       "images": placed(IMAGES).replace("echo $i, ' '; ", "$made[] = $i; ")}


class FourWays(ApacheTestCase):
    @classmethod
    def setUpClass(cls):
        cls.FILES = {**fixtures(), "attached.bin": ATTACHED}
        super().setUpClass()

    def written(self, body, query=""):
        response = self.server.run(DOCUMENT + body.replace("{tmp}", str(self.server.tmp)), query)
        self.assertEqual(response.status, 200, response.text)
        return response

    def test_the_four_outputs_are_the_same_document_of_every_feature(self):
        streamed = self.written('header("Content-Type: application/pdf"); $p = pdf_open(); make($p);')
        self.assertEqual(streamed.headers["Content-Type"], "application/pdf")
        answers = self.written('$fp = fopen("{tmp}/stream.pdf", "w"); $p = pdf_open($fp);'
                               ' echo implode(" ", make($p)); fclose($fp);')
        self.written('$p = pdf_new(); pdf_open_file($p, "{tmp}/named.pdf"); make($p);')
        memory = self.written('$p = pdf_new(); pdf_open_file($p); make($p); echo pdf_get_buffer($p);')
        documents = [streamed.body, (self.server.tmp / "stream.pdf").read_bytes(),
                     (self.server.tmp / "named.pdf").read_bytes(), memory.body]
        dated = [re.sub(rb"D:\d{14}", b"D:", document) for document in documents]
        self.assertEqual(dated[1:], dated[:1] * 3)
        pages = [read_pdf(self, document) for document in documents][0].split("\f")
        document = documents[0]

        # Templates and images share their numbers, patterns and spot colours have their own; Times-Bold in
        # winansi is found a second time. The box leaves "eeee" over, and the attachment answers true.
        made = [[1, 1, 2], [1, 2], range(1, 15), [10], [4], [3, 4], [1], [5, 6], range(2, 22), [7], [1]]
        self.assertEqual(answers.text.split(), [str(n) for group in made for n in group])

        self.check_text(pages)
        self.check_information(document)
        self.check_fonts(document)
        rows = [row for *_, row, _ in IMAGES] + ["64 32 rgb 3 8 jpeg", "64 32 - 1 1 image", "2 1 rgb 3 8 image",
                                                  "2 1 rgb 3 8 image", "64 32 gray 1 1 ccitt"]
        self.assertEqual(image_rows(document), rows)
        self.assertEqual(len(re.findall(rb"/Thumb \d+ 0 R", document)), 1)
        self.check_outlines(document)
        self.check_annotations(document)

    def check_text(self, pages):
        self.assertEqual(len(pages), 4)  # a form feed ends each page
        first = pages[0]
        lines = ["Texts (in parens) and a back\\slash", "café naïve Ångström € Š",
                 "shown at the text position and after it", "aaaa bbbb", "cccc dddd"]
        lines += [f"{name} {encoding} {ACCENTED[encoding]}"
                  for name, encoding in ENCODINGS.items() if name not in ("Symbol", "ZapfDingbats")]
        for line in lines:
            self.assertIn(line, first)
        self.assertNotIn("eeee", first)
        self.assertEqual(first.count("stamp"), 2)
        self.assertEqual(pages[1].strip(), "")
        self.assertIn("Links and notes", pages[2])

    def check_information(self, document):
        info = tool_output(document, "pdfinfo", "-f", "1", "-l", "3")
        for key, value in [("Title", "All (of it) \\ café"), ("Author", "An Author"), ("Subject", "Every feature"),
                           ("Keywords", "pdf, test"), ("Creator", "The live test"), ("Producer", "Kiv"),
                           ("Pages", "3"), ("Page    1 size", "400 x 600 pts"), ("Page    2 size", "300 x 400 pts"),
                           ("Page    3 size", "200 x 300 pts")]:
            self.assertRegex(info, rf"(?m)^{re.escape(key)}:\s+{re.escape(value)}( \(|$)")
        self.assertRegex(info, r"(?m)^CreationDate:\s+\S")
        self.assertIn(b"/Department(Documents)", document)

    def check_fonts(self, document):
        fonts = tool_output(document, "pdffonts").splitlines()[2:]
        # A font's builtin encoding is the standard one, but for the symbol fonts, whose encodings are their own.
        names = {"winansi": "WinAnsi", "macroman": "MacRoman", "builtin": "Standard"}
        listed = sorted((line.split()[0], line.split()[3], line.split()[4]) for line in fonts)
        wanted = [(name, name if name in ("Symbol", "ZapfDingbats") else names[encoding], "no")
                  for name, encoding in ENCODINGS.items()]
        self.assertEqual(listed, sorted(wanted))

    def check_outlines(self, document):
        def shown(items):
            return [(item["title"], item["open"], item["destpageposfrom1"], shown(item["kids"])) for item in items]

        self.assertEqual(shown(outlines(document)), [
            ("Text (1)", True, 1, [("Fonts", True, 1, [])]),
            ("Paths", False, 1, [("Template", True, 1, [])]),
            ("Images: café", True, 2, [("Masked", True, 2, [])]),
            ("Links", True, 3, []),
        ])

    def check_annotations(self, document):
        kinds = [b"/S/URI/URI(http://example.invalid/a\\(b\\))", b"/S/GoToR/F(other.pdf)/D[1 /FitH null]",
                 b"/S/Launch/F(program)", b"/Border[0 0 2[3 1]]/C[0 0 1]", b"/Name/Comment/Open true",
                 b"/Contents(annotation contents)/T(annotation title)", b"/Subtype/FileAttachment"]
        for kind in kinds:
            self.assertIn(kind, document)
        self.assertEqual(len(re.findall(rb"/Subtype/Link", document)), 4)
        first_page = re.search(rb"/Kids\[(\d+) 0 R", document)[1]
        self.assertIn(b"/Dest[" + first_page + b" 0 R /Fit]", document)
        self.assertIn("attached.bin", tool_output(document, "pdfdetach", "-list"))
        saved = self.server.tmp / "saved.bin"
        tool_output(document, "pdfdetach", "-save", "1", "-o", str(saved))
        self.assertEqual(saved.read_bytes(), ATTACHED)

    def test_a_streamed_document_goes_out_page_by_page(self):
        response = self.written('$lengths = array(); ob_start(); $p = pdf_open(); make($p);'
                                '$all = ob_get_length(); ob_end_clean(); echo implode(" ", $lengths), " ", $all;')
        lengths = [int(n) for n in response.text.split()]
        self.assertEqual(lengths, sorted(set(lengths)))
        self.assertEqual(len(lengths), 4)

    def test_a_fatal_error_ends_the_script_and_not_the_server(self):
        response = self.written('$p = pdf_new(); pdf_open_file($p); pdf_begin_page($p, 9, 9); '
                                'pdf_setlinejoin($p, 9); echo "not reached";')
        self.assertIn("PDFlib error: Illegal value 9 for the line join", response.text)
        self.assertNotIn("not reached", response.text)
        again = self.written('$p = pdf_new(); pdf_open_file($p); make($p); echo strlen(pdf_get_buffer($p)) > 1000;')
        self.assertEqual(again.text, "1")


if __name__ == "__main__":
    unittest.main()
