#!/usr/bin/env python3
"""Generates filters/pdf/vsd_pdf_fonts.cpp, the filter's font tables, and
filters/pdf/vsd_pdf_glyphs.cpp, the glyph list that turns glyph names into
Unicode text.

Sources, all from Debian packages on the build machine:
  - glyph widths: the AFM files of the URW base35 fonts (fonts-urw-base35),
    metric-compatible clones of the 14 standard fonts;
  - StandardEncoding codes: the code-to-glyph lines ("C code ; ... N name")
    of NimbusSans-Regular.afm (AdobeStandardEncoding);
  - MacRomanEncoding and WinAnsiEncoding codes: iconv's MACINTOSH and CP1252
    code pages, turned into glyph names with the Adobe Glyph List
    (texlive-base ships glyphlist.txt). Where the PDF encoding differs from
    the code page, the PDF encoding wins (MacRoman 219 is currency there,
    iconv has the Euro sign; the Euro has no MacRoman code).

Run from the repository root: python3 scripts/gen_font_tables.py
"""
import os
import subprocess
import sys

AFM_DIR = "/usr/share/fonts/type1/urw-base35"
AGL = "/usr/share/texlive/texmf-dist/fonts/map/glyphlist/glyphlist.txt"
TEXGL = "/usr/share/texlive/texmf-dist/fonts/map/glyphlist/texglyphlist.txt"
OUT = "filters/pdf/vsd_pdf_fonts.cpp"
OUT_GLYPHS = "filters/pdf/vsd_pdf_glyphs.cpp"

# Standard-14 entries in byte order of their names: name, family, width
# adjustment, the fixed widths of codes 32, 65, 97 and 0, the URW AFM file,
# and whether codes map to glyphs through WinAnsiEncoding (Latin fonts) or the
# font's built-in encoding (Symbol, ZapfDingbats).
BASE14 = [
    ("Courier", 4, 0.0, (600, 600, 600, 600), "NimbusMonoPS-Regular", True),
    ("Courier-Bold", 4, 0.0, (600, 600, 600, 600), "NimbusMonoPS-Bold", True),
    ("Courier-BoldOblique", 4, 0.0, (600, 600, 600, 600), "NimbusMonoPS-BoldItalic", True),
    ("Courier-Oblique", 4, 0.0, (600, 600, 600, 600), "NimbusMonoPS-Italic", True),
    ("Helvetica", 3, -17.0, (289, 693, 578, 364), "NimbusSans-Regular", True),
    ("Helvetica-Bold", 3, -5.0, (281, 729, 561, 353), "NimbusSans-Bold", True),
    ("Helvetica-BoldOblique", 3, -6.0, (281, 729, 561, 353), "NimbusSans-BoldItalic", True),
    ("Helvetica-Oblique", 3, -18.0, (289, 693, 578, 364), "NimbusSans-Italic", True),
    ("Symbol", 7, 22.0, (240, 692, 605, 240), "StandardSymbolsPS", False),
    ("Times-Bold", 2, -17.5, (259, 748, 518, 363), "NimbusRoman-Bold", True),
    ("Times-BoldItalic", 2, -22.5, (262, 700, 525, 367), "NimbusRoman-BoldItalic", True),
    ("Times-Italic", 2, -30.0, (274, 669, 547, 383), "NimbusRoman-Italic", True),
    ("Times-Roman", 2, -34.5, (270, 778, 479, 377), "NimbusRoman-Regular", True),
    ("ZapfDingbats", 7, -93.0, (314, 782, 892, 314), "D050000L", False),
]

# CMap and encoding names: name, character set, two-byte, vertical, code.
def cmaps():
    rows = []
    def add(name, cs, two, vert, code):
        rows.append((name, cs, two, vert, code))
    add("83pv-RKSJ-H", 0x13A40000, 1, 0, 8)
    for name, code in (("90ms-RKSJ", 9), ("90msp-RKSJ", 10), ("90pv-RKSJ", 11),
                       ("Add-RKSJ", 12), ("Ext-RKSJ", 18), ("EUC", 17), ("", 22)):
        for v, suffix in ((0, "H"), (1, "V")):
            add(name + ("-" if name else "") + suffix, 0x13A40000, 1, v, code)
    for name, cs, code in (("B5pc", 0x13B60000, 13), ("CNS-EUC", 0x0F070000, 14),
                           ("ETen-B5", 0x13B60000, 15), ("ETenms-B5", 0x13B60000, 16),
                           ("GB-EUC", 0x13A80000, 19), ("GBK-EUC", 0x13A80000, 20),
                           ("GBpc-EUC", 0x0F050000, 21), ("Identity", 0, 23),
                           ("KSC-EUC", 0x13B50000, 24), ("KSCms-UHC", 0x13B50000, 25),
                           ("KSCms-UHC-HW", 0x13B50000, 26), ("UniCNS-UCS2", 0x14B00000, 28),
                           ("UniGB-UCS2", 0x14B00000, 29), ("UniJIS-UCS2", 0x14B00000, 30),
                           ("UniJIS-UCS2-HW", 0x14B00000, 31), ("UniKS-UCS2", 0x14B00000, 32)):
        for v, suffix in ((0, "H"), (1, "V")):
            add(name + "-" + suffix, cs, 1, v, code)
    add("KSCpc-EUC-H", 0x13B50000, 1, 0, 27)
    add("MacExpertEncoding", 0x00020100, 0, 0, 5)
    add("MacRomanEncoding", 0x00020100, 0, 0, 1)
    add("PDFDocEncoding", 0x14E40100, 0, 0, 6)
    add("StandardEncoding", 0x00020100, 0, 0, 0)
    add("WinAnsiEncoding", 0x14E40100, 0, 0, 2)
    rows.sort(key=lambda r: r[0].encode())
    assert len(rows) == 53, len(rows)
    return rows

GLYPHS = """A AE Aacute Acircumflex Adieresis Agrave Aring Atilde B C Ccedilla D E Eacute
Ecircumflex Edieresis Egrave Eth Euro F G H I Iacute Icircumflex Idieresis Igrave J K L
Lslash M N Ntilde O OE Oacute Ocircumflex Odieresis Ograve Oslash Otilde P Q R S Scaron T
Thorn U Uacute Ucircumflex Udieresis Ugrave V W X Y Yacute Ydieresis Z Zcaron a aacute
acircumflex acute adieresis ae agrave ampersand aring asciicircum asciitilde asterisk at
atilde b backslash bar braceleft braceright bracketleft bracketright breve brokenbar bullet
c caron ccedilla cedilla cent circumflex colon comma copyright currency d dagger daggerdbl
degree dieresis divide dollar dotaccent dotlessi e eacute ecircumflex edieresis egrave eight
ellipsis emdash endash equal eth exclam exclamdown f fi five fl florin four fraction g
germandbls grave greater guillemotleft guillemotright guilsinglleft guilsinglright h
hungarumlaut hyphen i iacute icircumflex idieresis igrave j k l less logicalnot lslash m
macron minus mu multiply n nine ntilde numbersign o oacute ocircumflex odieresis oe ogonek
ograve one onehalf onequarter onesuperior ordfeminine ordmasculine oslash otilde p paragraph
parenleft parenright percent period periodcentered perthousand plus plusminus q question
questiondown quotedbl quotedblbase quotedblleft quotedblright quoteleft quoteright
quotesinglbase quotesingle r registered ring s scaron section semicolon seven six slash
space sterling t thorn three threequarters threesuperior tilde trademark two twosuperior u
uacute ucircumflex udieresis ugrave underscore v w x y yacute ydieresis yen z zcaron
zero""".split()

# Rotation set of vertical Shift-JIS text, 31 codes in 36 slots.
# The names (core/common/vw_records.h) of the character-set ids above.
CHARSET_NAMES = {
    0x00000000: "PDF_CHARSET_IDENTITY",
    0x00020100: "PDF_CHARSET_STANDARD",
    0x0F050000: "PDF_CHARSET_GB_PC_EUC",
    0x0F070000: "PDF_CHARSET_CNS_EUC",
    0x13A40000: "PDF_CHARSET_SHIFT_JIS",
    0x13A80000: "PDF_CHARSET_GB_EUC",
    0x13B50000: "PDF_CHARSET_KOREAN",
    0x13B60000: "PDF_CHARSET_BIG5",
    0x14B00000: "PDF_CHARSET_UTF16",
    0x14E40100: "PDF_CHARSET_WIN_ANSI",
}

ROTATE = [0x8141, 0x8142, 0x8150, 0x8151, 0x815B, 0x815C, 0x815D, 0x8160, 0x8161, 0x8162,
          0x8163, 0x8164] + list(range(0x8169, 0x817B)) + [0x8181]


def read_afm(name):
    widths, by_code = {}, {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                tok = part.split()
                if len(tok) >= 2:
                    fields[tok[0]] = tok[1]
            glyph, wx, code = fields["N"], int(float(fields["WX"])), int(fields["C"])
            widths.setdefault(glyph, wx)
            if 0 <= code < 256:
                by_code.setdefault(code, glyph)
    return widths, by_code


def agl_names():
    names = {}
    with open(AGL, encoding="latin-1") as f:
        for line in f:
            if line.startswith("#"):
                continue
            name, codes = line.strip().split(";")
            if " " in codes:
                continue
            names.setdefault(int(codes, 16), []).append(name)
    return names


def code_page(charset, agl):
    """glyph name -> lowest code of the code page that has it."""
    out = {}
    for code in range(32, 256):
        r = subprocess.run(["iconv", "-f", charset, "-t", "UTF-16BE"], input=bytes([code]),
                           capture_output=True)
        if r.returncode != 0 or len(r.stdout) != 2:
            continue
        for name in agl.get(int.from_bytes(r.stdout, "big"), []):
            out.setdefault(name, code)
    return out


def win_glyph_by_code(win):
    """code -> glyph name, the names of the glyph-name table first."""
    out = {}
    for name, code in sorted(win.items(), key=lambda item: (item[0] not in GLYPHS, item[0])):
        out.setdefault(code, name)
    return out


def factor_for(afm_widths, fixed):
    """The scale whose rounded products give the fixed widths of 32, 65, 97."""
    lo, hi = 0.0, 10.0
    for afm, want in zip(afm_widths, fixed[:3]):
        lo = max(lo, (want - 0.5) / afm)
        hi = min(hi, (want + 0.4999) / afm)
    assert lo <= hi, (afm_widths, fixed)
    for digits in range(2, 7):
        f = round((lo + hi) / 2, digits)
        if lo <= f <= hi:
            return f
    return (lo + hi) / 2


def open_tables(out, header):
    """The lines that start a generated table file after its comment."""
    out.extend([f'#include "{header}"', "", 'extern "C" {', "", "// clang-format off"])


def close_tables(out, path):
    """Ends the generated lines and writes them to path."""
    out.extend(["// clang-format on", "", '}  // extern "C"'])
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    agl = agl_names()
    mac = code_page("MACINTOSH", agl)
    win = code_page("CP1252", agl)
    mac["currency"] = 219
    mac.pop("Euro", None)
    _, std_by_code = read_afm("NimbusSans-Regular")
    std = {name: code for code, name in std_by_code.items()}

    glyph_rows = []
    for name in sorted(GLYPHS, key=lambda n: n.encode()):
        glyph_rows.append((name, std.get(name, 0), mac.get(name, 0), win.get(name, 0)))
    assert len(glyph_rows) == 229
    std_to_mac = sorted((s, m, w) for _, s, m, w in glyph_rows if s and s != m)

    win_by_code = win_glyph_by_code(win)
    base14 = []
    for name, family, adjust, fixed, afm, latin in BASE14:
        widths, by_code = read_afm(afm)
        names = win_by_code if latin else by_code
        f = factor_for([widths[names[c]] for c in (32, 65, 97)], fixed)
        row = []
        for code in range(256):
            glyph = names.get(code)
            row.append(int(widths[glyph] * f + 0.5) if glyph in widths else fixed[3])
        for code, value in zip((32, 65, 97, 0), fixed):
            row[code] = value
        row = [w if w else fixed[3] for w in row]
        base14.append((name, family, adjust, row, f, afm))

    out = []
    w = out.append
    w("// Generated by scripts/gen_font_tables.py; do not edit.")
    w("//")
    w("// Standard-14 widths: the AFM metrics of the URW base35 fonts (Debian")
    w("// fonts-urw-base35), metric-compatible with the 14 standard fonts. Codes map")
    w("// to glyphs through WinAnsiEncoding for the Latin fonts and through the font's")
    w("// own encoding for Symbol and ZapfDingbats. Each AFM width is multiplied by")
    w("// the font's factor below and rounded; codes 32, 65, 97 and 0 keep their")
    w("// fixed values, and codes without a glyph take the code-0 value.")
    for name, _, _, _, f, afm in base14:
        w(f"//   {name:<22} {afm + '.afm':<28} x {f}")
    w("// Glyph names: StandardEncoding codes from NimbusSans-Regular.afm, MacRoman")
    w("// and WinAnsi codes from iconv's MACINTOSH and CP1252 through the Adobe Glyph")
    w("// List; MacRoman 219 is currency, and the Euro has only its WinAnsi code.")
    open_tables(out, "filters/pdf/vsd_pdf_fonts.h")
    w("const PdfFontTables PdfFontInit = {")
    w("    {")
    for name, family, _, row, _, _ in base14:
        w(f'        {{"{name}", {family}, {{')
        for i in range(0, 256, 16):
            w("            " + ", ".join(str(x) for x in row[i:i + 16]) + ",")
        w("        }},")
    w("    },")
    w("    {" + ", ".join(repr(a) if a != int(a) else f"{a:.1f}" for _, _, a, _, _, _ in base14) + "},")
    w("    {")
    for name, cs, two, vert, code in cmaps():
        w(f'        {{"{name}", {CHARSET_NAMES[cs]}, {two}, {vert}, {code}}},')
    w("    },")
    w("    {")
    for name, s, m, wi in glyph_rows:
        w(f'        {{"{name}", {{{s}, {m}, {wi}, 0}}}},')
    w("    },")
    w("    {")
    for s, m, wi in std_to_mac:
        w(f"        {{{s}, {m}, {wi}}},")
    w("    },")
    w("    {" + ", ".join(f"0x{c:04X}" for c in ROTATE) + ", 0, 0, 0, 0, 0},")
    w("};")
    close_tables(out, OUT)
    print(f"{OUT}: {len(std_to_mac)} Standard-to-MacRoman entries", file=sys.stderr)
    assert len(std_to_mac) == 53, len(std_to_mac)


def utf16(value):
    if value < 0x10000:
        return [value]
    value -= 0x10000
    return [0xD800 + (value >> 10), 0xDC00 + (value & 0x3FF)]


def glyph_text(field):
    """The UTF-16 text of a glyph list's second field. texglyphlist.txt gives
    alternatives separated by commas: the first without private-use values
    wins, else the first; values it marks invalid (surrogates) give no text."""
    choices = []
    for alt in field.split(","):
        values = [int(v, 16) for v in alt.split()]
        if any(0xD800 <= v <= 0xDFFF for v in values):
            continue
        choices.append(values)
    if not choices:
        return []
    plain = [c for c in choices if not any(0xE000 <= v <= 0xF8FF for v in c)]
    values = (plain or choices)[0]
    return [u for v in values for u in utf16(v)]


def read_glyph_list(path, into):
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, field = line.split(";")
            into[name] = glyph_text(field)


def write_glyph_list():
    names = {}
    read_glyph_list(AGL, names)
    read_glyph_list(TEXGL, names)
    pool, units, rows = [], [], []
    offset = 0
    for name in sorted(names, key=lambda n: n.encode()):
        text = names[name]
        rows.append((offset, len(units), len(text), name))
        pool.append(name)
        offset += len(name) + 1
        units.extend(text)
    # Names start with a letter: none can read as an octal digit after "\\0".
    assert all(n[:1].isalpha() for n in names), "a name the pool cannot hold"
    assert len(units) < 0x10000 and max(len(n) for n in names) < 64
    out = []
    w = out.append
    w("// Generated by scripts/gen_font_tables.py; do not edit.")
    w("//")
    w("// The glyph list: the Adobe Glyph List (glyphlist.txt) and the TeX names of")
    w("// lcdf-typetools' texglyphlist.txt (texlive-base), which win where both name")
    w("// a glyph. Of texglyphlist's alternatives the first without private-use")
    w("// values is kept; its invalid values (surrogates) give no text.")
    open_tables(out, "filters/pdf/vsd_pdf_glyphs.h")
    w("const char PdfGlyphListNames[] =")
    line = ""
    for name in pool:
        piece = name + "\\0"
        if len(line) + len(piece) > 90:
            w(f'    "{line}"')
            line = ""
        line += piece
    w(f'    "{line}";')
    w("")
    w(f"const uint16_t PdfGlyphListUnits[{max(len(units), 1)}] = {{")
    for i in range(0, len(units), 12):
        w("    " + ", ".join(f"0x{u:04X}" for u in units[i:i + 12]) + ",")
    w("};")
    w("")
    # Sized by its rows: a count in the header that differs does not compile.
    w("const PdfGlyphListEntry PdfGlyphList[] = {")
    for name_offset, unit_offset, count, name in rows:
        w(f"    {{{name_offset}, {unit_offset}, {count}}},  // {name}")
    w("};")
    close_tables(out, OUT_GLYPHS)
    print(f"{OUT_GLYPHS}: {len(rows)} glyph names, {len(units)} units", file=sys.stderr)
    return len(rows)


if __name__ == "__main__":
    main()
    write_glyph_list()
