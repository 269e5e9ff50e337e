#!/usr/bin/env python3
"""Writes the text seeds of fuzz/corpus: text.pdf (a simple font, a Type 0
font with Identity-H and a ToUnicode CMap with chars, ranges, an array
destination and a Thai form, every text operator, a simple and a Type 3 font
with that ToUnicode) and text_rotated.pdf (the
same on a page rotated by 90 degrees)."""
import os
import zlib

from seed_pdf import write_pdf

CMAP = b"""/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
1 begincodespacerange
<0000> <FFFF>
endcodespacerange
2 beginbfchar
<0003> <0020>
<0050> <00660069>
endbfchar
3 beginbfrange
<0041> <005A> <0041>
<0061> <0063> [<0061> <00660066> <FB01>]
<0100> <0102> <F700>
endbfrange
endcmap
end
end
"""

CONTENT = b"""BT /F1 12 Tf 72 700 Td (Plain text,) Tj 0 -14 Td [(kerned) -250 (words) 120 (here)] TJ
14 TL T* (next line -) Tj T* (hyphen) Tj 2 Tc (spaced) Tj 0 Tc 3 Ts (sup) Tj -3 Ts (sub) Tj 0 Ts
3 Tr (hidden) Tj 0 Tr (shown) Tj 1 2 (quoted) " (again) ' 0 -30 TD (paragraph) Tj ET
BT /F2 10 Tf 1 0 0.3 1 72 500 Tm <00410042000300500061006200630100> Tj
0 10 -10 0 300 400 Tm [<0043> -400 <0044>] TJ 2 0 4 0 100 100 Tm <0045> Tj ET
q 0.5 0 0 0.5 0 0 cm BT /F1 24 Tf 100 100 Td (scaled) Tj ET Q
BT /Missing 9 Tf 72 80 Td (default font) Tj
BT /F3 11 Tf 72 60 Td (A\\213x\\000\\001 P) Tj /F4 10 Tf (ABP) Tj ET
"""


def build(path, rotate):
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"
    objs[3] = (b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Rotate %d "
               b"/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R /F4 11 0 R >> >> >>" % rotate)
    c = zlib.compress(CONTENT)
    objs[4] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(c) + c + b"\nendstream"
    objs[5] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objs[6] = (b"<< /Type /Font /Subtype /Type0 /BaseFont /Sans /Encoding /Identity-H "
               b"/DescendantFonts [7 0 R] /ToUnicode 8 0 R >>")
    objs[7] = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Sans /CIDSystemInfo "
               b"<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
               b"/W [65 [500 600] 100 102 700] >>")
    objs[8] = b"<< /Length %d >>\nstream\n" % len(CMAP) + CMAP + b"endstream"
    # A simple font whose two-byte ToUnicode maps few of its one-byte codes,
    # and a Type 3 font with a ToUnicode.
    objs[9] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding 10 0 R "
               b"/ToUnicode 8 0 R >>")
    objs[10] = b"<< /Type /Encoding /Differences [0 /asciicircum 65 /Adieresis 139 /fi /uni00E9] >>"
    objs[11] = (b"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 "
                b"/LastChar 66 /Widths [500 600] /Encoding << /Differences [65 /g1 /g2] >> "
                b"/CharProcs << >> /Resources << >> /ToUnicode 8 0 R >>")
    write_pdf(path, objs)


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
build(os.path.join(here, "text.pdf"), 0)
build(os.path.join(here, "text_rotated.pdf"), 90)
