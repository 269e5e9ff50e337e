#!/usr/bin/env python3
"""Writes the graphics seeds of fuzz/corpus for the graphics extensions:
graphics_ext.pdf (functions of every type in Separation, DeviceN and Indexed
spaces, an image in a spot colour, axial, radial, function-based and mesh
shadings by sh and by pattern, coloured, uncoloured and self-painting tiling
patterns, opacity and line style by gs, dashes, q nested 300 deep) and
graphics_bad.pdf (a sampled function of 2^32 samples, a calculator program
nested 5000 deep, stack under- and overflow, a stitching function that
stitches itself, a reversed Domain, a pattern that paints itself through a
form, 2000 nested q)."""
import os

from seed_pdf import write_pdf

SAMPLED = bytes(range(0, 256, 16))
CALC = b"{ 2 copy add 2 div dup 0.5 gt { 1 exch sub } if }"
MESH = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 128, 255, 0, 0, 255])
# Coons patch: flag, 12 points, 4 colours (8 bits each).
COONS = bytes([0] + [i * 10 for i in range(24)] + [255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])


def stream(entries, data):
    return b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"


def good():
    content = b"""
/Sep cs 0.5 scn 0 0 50 50 re f /DN cs 0.2 0.7 scn 60 0 50 50 re f
/Idx cs 1 sc 120 0 50 50 re f /Sep CS 1 SCN 2 w 0 60 m 100 60 l S
q /GSa gs [3 1 2] 0.5 d 1 J 2 j 4 M 0 70 m 100 70 l S Q
q 0 0 200 200 re W n /ShA sh Q /ShR sh /ShF sh /ShM sh /ShC sh
/Pattern cs /PS scn 200 0 100 100 re f /PT scn 200 100 100 100 re f
/UC cs 0 0 1 /PU scn 300 0 50 50 re f /Pattern cs /PSelf scn 300 50 50 50 re f
q 30 0 0 20 400 400 cm /ImSep Do Q
BT /F1 12 Tf 1 Tr 50 500 Td (outline) Tj 3 Tr (hidden) Tj ET
""" + b"q 1 0 0 1 0.5 0.5 cm " * 300 + b"0 0 1 1 re f " + b"Q " * 300
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"
    objs[3] = (b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << "
               b"/ColorSpace << /Sep [/Separation /Spot /DeviceCMYK 5 0 R] "
               b"/DN [/DeviceN [/A /B] /DeviceRGB 6 0 R] "
               b"/Idx [/Indexed [/Separation /S /DeviceGray 7 0 R] 2 <00807F>] "
               b"/UC [/Pattern /DeviceRGB] >> "
               b"/ExtGState << /GSa << /ca 0.5 /CA 0.25 /LW 3 /D [[2 2] 0] >> >> "
               b"/Shading << /ShA 8 0 R /ShR 9 0 R /ShF 10 0 R /ShM 11 0 R /ShC 12 0 R >> "
               b"/Pattern << /PS 13 0 R /PT 14 0 R /PU 15 0 R /PSelf 16 0 R >> "
               b"/XObject << /ImSep 17 0 R >> /Font << /F1 18 0 R >> >> >>")
    objs[4] = stream(b"", content)
    objs[5] = stream(b"/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [4] "
                     b"/BitsPerSample 8 /Encode [0 3] /Decode [0 1 0 1 0 1 0 1]", SAMPLED)
    objs[6] = stream(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", CALC)
    objs[7] = (b"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 1 0] /Functions "
               b"[<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 2 >> "
               b"<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.5 >>] >>")
    objs[8] = (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Extend [true true] "
               b"/Function 7 0 R /BBox [0 0 200 200] >>")
    objs[9] = (b"<< /ShadingType 3 /ColorSpace [/Separation /Spot /DeviceCMYK 5 0 R] "
               b"/Coords [100 100 0 100 100 50] /Function << /FunctionType 2 /Domain [0 1] /N 1 >> >>")
    objs[10] = (b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Function 6 0 R >>")
    objs[11] = stream(b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                      b"/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]", MESH)
    objs[12] = stream(b"/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 "
                      b"/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1]", COONS)
    objs[13] = b"<< /PatternType 2 /Matrix [1 0 0 1 200 0] /Shading 8 0 R >>"
    objs[14] = stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                      b"/YStep 10 /Matrix [0.5 0.5 -0.5 0.5 0 0] /Resources << >>",
                      b"1 0 0 rg 0 0 5 5 re f 0 0 1 RG 0 0 m 10 10 l S")
    objs[15] = stream(b"/PatternType 1 /PaintType 2 /TilingType 2 /BBox [0 0 4 4] /XStep 4 "
                      b"/YStep 4 /Resources << >>", b"0 0 2 2 re f")
    objs[16] = stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
                      b"/Resources << /Pattern << /PSelf 16 0 R >> >>",
                      b"/Pattern cs /PSelf scn 0 0 4 4 re f")
    objs[17] = stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
                      b"/ColorSpace [/Separation /Spot /DeviceCMYK 5 0 R] /Decode [1 0]",
                      bytes([0, 85, 170, 255]))
    objs[18] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    return objs


def bad():
    content = (b"/Huge cs 0.5 scn 0 0 9 9 re f /Deep cs 0.5 scn /Under cs 0.5 scn /Over cs 0.5 scn "
               b"/Self cs 0.5 scn /Rev cs 0.5 scn 0 0 9 9 re f /Pattern cs /P scn 0 0 9 9 re f "
               b"/Sh sh " + b"q " * 2000 + b"1 0 0 1 1 1 cm " + b"Q " * 2000)
    deep = b"{" * 5000 + b"}" * 5000
    over = b"{ " + b"1 " * 200 + b"}"
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"
    objs[3] = (b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /ColorSpace << "
               b"/Huge [/Separation /A /DeviceGray 5 0 R] /Deep [/Separation /B /DeviceGray 6 0 R] "
               b"/Under [/Separation /C /DeviceGray 7 0 R] /Over [/Separation /D /DeviceGray 8 0 R] "
               b"/Self [/Separation /E /DeviceGray 9 0 R] /Rev [/Separation /F /DeviceGray "
               b"<< /FunctionType 2 /Domain [1 0] /N 1 >>] >> "
               b"/Pattern << /P 10 0 R >> /Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceGray "
               b"/Coords [0 0 1 0] /Function 9 0 R >> >> /XObject << /Fm 11 0 R >> >> >>")
    objs[4] = stream(b"", content)
    objs[5] = stream(b"/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [65536 65536] "
                     b"/BitsPerSample 8", b"\x00" * 16)
    objs[6] = stream(b"/FunctionType 4 /Domain [0 1] /Range [0 1]", deep)
    objs[7] = stream(b"/FunctionType 4 /Domain [0 1] /Range [0 1]", b"{ pop pop pop }")
    objs[8] = stream(b"/FunctionType 4 /Domain [0 1] /Range [0 1]", over)
    objs[9] = b"<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [9 0 R] >>"
    objs[10] = stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
                      b"/Resources << /XObject << /Fm 11 0 R >> >>", b"/Fm Do")
    objs[11] = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 4 4] "
                      b"/Resources << /Pattern << /P 10 0 R >> >>",
                      b"/Pattern cs /P scn 0 0 4 4 re f")
    return objs


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
write_pdf(os.path.join(here, "graphics_ext.pdf"), good())
write_pdf(os.path.join(here, "graphics_bad.pdf"), bad())
