#!/usr/bin/env python3
"""Writes tests/data/sample.pdf: a small two-page document made for this
project (text, a filled path, document properties, a Flate content stream)."""
import os
import zlib

page1 = b"""BT /F1 24 Tf 72 700 Td (Hello from pdfimport) Tj ET
0.2 0.4 0.8 rg 72 600 200 50 re f
BT /F1 12 Tf 72 560 Td (A second line of text.) Tj ET
"""
page2 = b"""q 1 0 0 1 100 100 cm 0 0 m 200 0 l 100 150 l h S Q
BT /F1 14 Tf 72 700 Td [(Page) -250 (two)] TJ ET
"""
objs = {}
objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
objs[2] = b"<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>"
res = b"/Resources << /Font << /F1 7 0 R >> >>"
objs[3] = b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + res + b" >>"
c1 = zlib.compress(page1)
objs[4] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(c1) + c1 + b"\nendstream"
objs[5] = b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Rotate 90 " + res + b" >>"
objs[6] = b"<< /Length %d >>\nstream\n" % len(page2) + page2 + b"endstream"
objs[7] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
title = "Sample d\u00e9j\u00e0 vu".encode("utf-16-be")
objs[8] = (b"<< /Title <FEFF" + title.hex().upper().encode() + b"> /Author (pdfimport developers)"
           b" /Producer (make_sample.py) /CreationDate (D:20261222120000Z) >>")

out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for n in sorted(objs):
    offsets[n] = len(out)
    out += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
xref = len(out)
size = max(objs) + 1
out += b"xref\n0 %d\n" % size
out += b"0000000000 65535 f\r\n"
for n in range(1, size):
    out += b"%010d 00000 n\r\n" % offsets[n]
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 8 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.pdf")
with open(path, "wb") as f:
    f.write(out)
