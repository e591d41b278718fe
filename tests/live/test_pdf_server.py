"""PDF documents through real Apache: the same document streamed to the response, to a file stream, to a named
file and in memory, and what a fatal kit error leaves for the next request."""

import re
import unittest

from apache import ApacheTestCase
from pdf_readers import read_pdf

# Three pages of text, paths, colours and a bookmark tree, written by `make($p)` once the output is open.
DOCUMENT = r"""<?kiv
function make($p) {
    pdf_set_info_title($p, "Four ways");
    for ($page = 1; $page <= 3; ++$page) {
        pdf_begin_page($p, 200, 300);
        pdf_setfont($p, pdf_findfont($p, "Times-Roman", "winansi"), 14);
        pdf_show_xy($p, "Page $page (of 3) caf\xe9", 20, 260);
        pdf_continue_text($p, "a second line");
        pdf_setcolor($p, "fill", "cmyk", 0, 0.5, 1, 0);
        pdf_rect($p, 20, 20, 50, 50); pdf_fill_stroke($p);
        pdf_arc($p, 100, 100, 30, 0, 270); pdf_stroke($p);
        $mark = pdf_add_bookmark($p, "Page $page");
        pdf_add_bookmark($p, "Inside $page", $mark);
        pdf_end_page($p);
        if (isset($GLOBALS["lengths"])) $GLOBALS["lengths"][] = ob_get_length();
    }
    pdf_close($p);
}
"""


class FourWays(ApacheTestCase):
    def written(self, body, query=""):
        response = self.server.run(DOCUMENT + body, query)
        self.assertEqual(response.status, 200, response.text)
        return response

    def test_the_four_outputs_are_the_same_document(self):
        streamed = self.written('header("Content-Type: application/pdf"); $p = pdf_open(); make($p);')
        self.assertEqual(streamed.headers["Content-Type"], "application/pdf")
        self.written('$fp = fopen("{tmp}/stream.pdf", "w"); $p = pdf_open($fp); make($p); fclose($fp);'
                     .replace("{tmp}", str(self.server.tmp)))
        self.written('$p = pdf_new(); pdf_open_file($p, "{tmp}/named.pdf"); make($p);'.replace("{tmp}", str(self.server.tmp)))
        memory = self.written('$p = pdf_new(); pdf_open_file($p); make($p); echo pdf_get_buffer($p);')
        documents = [streamed.body, (self.server.tmp / "stream.pdf").read_bytes(),
                     (self.server.tmp / "named.pdf").read_bytes(), memory.body]
        for document in documents:
            self.assertIn("Page 2 (of 3) café", read_pdf(self, document))
        dated = [re.sub(rb"D:\d{14}", b"D:", document) for document in documents]
        self.assertEqual(dated[1:], dated[:1] * 3)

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
