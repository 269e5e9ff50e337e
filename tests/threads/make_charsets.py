#!/usr/bin/env python3
"""Writes a one-page document whose text uses every character set that goes
through the C library's converters: Type 0 fonts with the Shift-JIS, Big5,
CNS, GBK and Korean CMaps (not embedded, so the codes reach the host as
they are), and simple fonts with MacRoman and WinAnsi codes above 127.
   make_charsets.py OUT.pdf"""
import sys

CMAPS = ["90ms-RKSJ-H", "B5pc-H", "CNS-EUC-H", "GBK-EUC-H", "KSCms-UHC-H"]
SIMPLE = ["MacRomanEncoding", "WinAnsiEncoding"]

fonts = []
for cmap in CMAPS:
    fonts.append(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Ming /Encoding /%s /DescendantFonts "
        "[<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ming /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>] >>" % cmap)
for encoding in SIMPLE:
    fonts.append("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /%s >>" %
                 encoding)

content = "BT\n"
for i in range(len(CMAPS)):
    content += "/F%d 10 Tf 72 %d Td <82A0B0A1C4E3A4A141> Tj\n" % (i, 700 - 20 * i)
for i in range(len(SIMPLE)):
    content += "/F%d 10 Tf 72 %d Td <8A8B8C8DE9> Tj\n" % (len(CMAPS) + i, 500 - 20 * i)
content += "ET\n"

first_font = 5
objs = {
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
    3: "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << %s >> >> >>" %
    " ".join("/F%d %d 0 R" % (i, first_font + i) for i in range(len(fonts))),
    4: "<< /Length %d >>\nstream\n%sendstream" % (len(content), content),
}
for i, font in enumerate(fonts):
    objs[first_font + i] = font

out = "%PDF-1.4\n"
offsets = {}
for n in sorted(objs):
    offsets[n] = len(out)
    out += "%d 0 obj\n%s\nendobj\n" % (n, objs[n])
xref = len(out)
size = max(objs) + 1
out += "xref\n0 %d\n0000000000 65535 f\r\n" % size
out += "".join("%010d 00000 n\r\n" % offsets[n] for n in range(1, size))
out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
with open(sys.argv[1], "w", encoding="ascii") as f:
    f.write(out)
