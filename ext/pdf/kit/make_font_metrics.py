#!/usr/bin/env python3
"""Writes the metrics of the 14 standard fonts as C++ tables, from the AFM files of the URW base-35 fonts.

Usage: make_font_metrics.py AFM_FOLDER OUTPUT.cpp

For each font and each of its encodings the table holds the 256 advance widths, looked up by glyph name. A code
that the encoding leaves empty, or whose glyph the font lacks, has width 0. The running module reads no font
file. No AFM states an ascender or descender, so those come from the glyph boxes of "d" and "p" (and FontBBox
for the two symbol fonts), measured once and written below.
"""

import sys
from pathlib import Path

# Standard name, AFM file, ascender, descender, symbolic (only its built-in encoding).
FONTS = [
    ("Courier", "NimbusMonoPS-Regular", 603, -182, False),
    ("Courier-Bold", "NimbusMonoPS-Bold", 603, -196, False),
    ("Courier-Oblique", "NimbusMonoPS-Italic", 603, -182, False),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic", 603, -196, False),
    ("Helvetica", "NimbusSans-Regular", 729, -218, False),
    ("Helvetica-Bold", "NimbusSans-Bold", 729, -218, False),
    ("Helvetica-Oblique", "NimbusSans-Italic", 729, -213, False),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic", 729, -218, False),
    ("Times-Roman", "NimbusRoman-Regular", 683, -217, False),
    ("Times-Bold", "NimbusRoman-Bold", 676, -205, False),
    ("Times-Italic", "NimbusRoman-Italic", 683, -205, False),
    ("Times-BoldItalic", "NimbusRoman-BoldItalic", 699, -205, False),
    ("Symbol", "StandardSymbolsPS", 1010, -293, True),
    ("ZapfDingbats", "D050000L", 819, -144, True),
]

ASCII = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk plus "
    "comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less equal "
    "greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
    "bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft "
    "bar braceright asciitilde"
).split()

LATIN1_LETTERS = (
    "Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex Edieresis Igrave "
    "Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave "
    "Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae "
    "ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute "
    "ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn ydieresis"
).split()

# Codes 128 to 191; unused codes show the bullet, as readers of this encoding do.
WINANSI_HIGH = (
    "Euro bullet quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand Scaron "
    "guilsinglleft OE bullet Zcaron bullet bullet quoteleft quoteright quotedblleft quotedblright bullet endash "
    "emdash tilde trademark scaron guilsinglright oe bullet zcaron Ydieresis space exclamdown cent sterling "
    "currency yen brokenbar section dieresis copyright ordfeminine guillemotleft logicalnot hyphen registered "
    "macron degree plusminus twosuperior threesuperior acute mu paragraph periodcentered cedilla onesuperior "
    "ordmasculine guillemotright onequarter onehalf threequarters questiondown"
).split()

MACROMAN_HIGH = (
    "Adieresis Aring Ccedilla Eacute Ntilde Odieresis Udieresis aacute agrave acircumflex adieresis atilde "
    "aring ccedilla eacute egrave ecircumflex edieresis iacute igrave icircumflex idieresis ntilde oacute "
    "ograve ocircumflex odieresis otilde uacute ugrave ucircumflex udieresis dagger degree cent sterling "
    "section bullet paragraph germandbls registered copyright trademark acute dieresis notequal AE Oslash "
    "infinity plusminus lessequal greaterequal yen mu partialdiff summation product pi integral ordfeminine "
    "ordmasculine Omega ae oslash questiondown exclamdown logicalnot radical florin approxequal Delta "
    "guillemotleft guillemotright ellipsis space Agrave Atilde Otilde OE oe endash emdash quotedblleft "
    "quotedblright quoteleft quoteright divide lozenge ydieresis Ydieresis fraction currency guilsinglleft "
    "guilsinglright fi fl daggerdbl periodcentered quotesinglbase quotedblbase perthousand Acircumflex "
    "Ecircumflex Aacute Edieresis Egrave Iacute Icircumflex Idieresis Igrave Oacute Ocircumflex apple Ograve "
    "Uacute Ucircumflex Ugrave dotlessi circumflex tilde macron breve dotaccent ring cedilla hungarumlaut "
    "ogonek caron"
).split()


def encoding(high):
    names = [None] * 256
    names[32:127] = ASCII
    names[127] = "bullet" if high is WINANSI_HIGH else None
    names[128:128 + len(high)] = high
    if high is WINANSI_HIGH:
        names[192:256] = LATIN1_LETTERS
    return names


assert len(WINANSI_HIGH) == 64 and len(MACROMAN_HIGH) == 128 and len(LATIN1_LETTERS) == 64


def read_afm(path):
    by_name, by_code, cap_height = {}, [0] * 256, 0
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.startswith("CapHeight "):
            cap_height = int(float(line.split()[1]))
        if not line.startswith("C "):
            continue
        fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
        code, width, name = int(fields["C"]), int(float(fields["WX"])), fields["N"]
        by_name[name] = width
        if 0 <= code < 256:
            by_code[code] = width
    return by_name, by_code, cap_height


def row(widths):
    return "{" + ", ".join(str(w) for w in widths) + "}"


def main():
    folder, output = Path(sys.argv[1]), Path(sys.argv[2])
    tables = {"winansi": encoding(WINANSI_HIGH), "macroman": encoding(MACROMAN_HIGH)}
    lines = [
        "// Made by make_font_metrics.py from the URW base-35 AFM files; not to be edited.",
        '#include "ext/pdf/kit/font_metrics.h"',
        "",
        "namespace kiv {",
        "",
        "const std::array<PdfFontMetrics, standard_font_count> standard_font_metrics = {{",
    ]
    for name, afm, ascender, descender, symbolic in FONTS:
        by_name, by_code, cap_height = read_afm(folder / f"{afm}.afm")
        encoded = {key: [by_name.get(glyph, 0) if glyph else 0 for glyph in names] for key, names in tables.items()}
        lines.append(f'    {{"{name}", {cap_height}, {ascender}, {descender}, {str(symbolic).lower()},')
        lines.append(f"     {row(by_code)},")
        lines.append(f"     {row(encoded['winansi'])},")
        lines.append(f"     {row(encoded['macroman'])}}},")
    lines += ["}};", "", "}  // namespace kiv", ""]
    output.write_text("\n".join(lines))


main()
