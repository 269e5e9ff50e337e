#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus_fonts: font programs made here, each after
the fuzz target's key byte (0 FontFile, 1 FontFile2, 2 FontFile3).

  truetype: a TrueType program with (3,0) (codes at 0xF000), (1,0) and (3,1)
            subtables and post names, glyphs without outlines;
  truetype_nonames: the same with post format 3 (no glyph names);
  type1: a Type 1 clear part with an Encoding array and a damaged eexec part;
  cff: a CFF program with a custom encoding and charset.

Run from the repository root: python3 fuzz/make_font_seeds.py
"""
import os
import struct

OUT = "fuzz/corpus_fonts"


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def format4(mapping):
    segments = sorted(mapping.items()) + [(0xFFFF, 0)]
    n = len(segments)
    ends = b"".join(u16(c) for c, _ in segments)
    starts = ends
    deltas = b"".join(u16(1 if c == 0xFFFF else g - c) for c, g in segments)
    ranges = u16(0) * n
    search = 1
    selector = 0
    while search * 2 <= n:
        search *= 2
        selector += 1
    body = (u16(n * 2) + u16(search * 2) + u16(selector) + u16((n - search) * 2) + ends + u16(0) +
            starts + deltas + ranges)
    return u16(4) + u16(len(body) + 6) + u16(0) + body


def truetype(names, cmaps, post_names=True):
    glyphs = len(names) + 1
    tables = {}
    tables[b"head"] = (u32(0x10000) + u32(0x10000) + u32(0) + u32(0x5F0F3CF5) + u16(0) +
                       u16(1000) + bytes(16) + u16(0) + u16(-200) + u16(1000) + u16(800) + u16(0) +
                       u16(8) + u16(2) + u16(0) + u16(0))
    tables[b"hhea"] = u32(0x10000) + u16(800) + u16(-200) + u16(0) + u16(500) + bytes(22) + u16(glyphs)
    tables[b"maxp"] = u32(0x10000) + u16(glyphs) + bytes(26)
    tables[b"hmtx"] = (u16(500) + u16(0)) * glyphs
    tables[b"loca"] = bytes(2 * (glyphs + 1))
    tables[b"glyf"] = bytes(4)
    head = u16(0) + u16(len(cmaps))
    subtables = b""
    base = 4 + 8 * len(cmaps)
    for platform, encoding, mapping in cmaps:
        head += u16(platform) + u16(encoding) + u32(base + len(subtables))
        subtables += format4(mapping)
    tables[b"cmap"] = head + subtables
    if post_names:
        post = u32(0x20000) + bytes(28) + u16(glyphs) + u16(0)
        strings = b""
        for i, name in enumerate(names):
            post += u16(258 + i)
            strings += bytes([len(name)]) + name.encode()
        tables[b"post"] = post + strings
    else:
        tables[b"post"] = u32(0x30000) + bytes(28)
    out = u32(0x10000) + u16(len(tables)) + u16(128) + u16(3) + u16(len(tables) * 16 - 128)
    offset = 12 + 16 * len(tables)
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        out += tag + u32(0) + u32(offset + len(body)) + u32(len(data))
        body += data + bytes(-len(data) % 4)
    return out + body


def index(items):
    if not items:
        return u16(0)
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    return u16(len(items)) + bytes([4]) + b"".join(u32(o) for o in offsets) + b"".join(items)


def cff():
    # Glyphs after .notdef: A (standard string 34), B (35), uni2212 and f_f
    # (strings of their own, 391 and 392), at codes 65, 66, 45 and 1.
    sids = [34, 35, 391, 392]
    codes = [65, 66, 45, 1]
    strings = index([b"uni2212", b"f_f"])
    charstrings = index([bytes([14])] * (len(sids) + 1))
    private = bytes([139, 20])  # defaultWidthX 0
    charset = bytes([0]) + b"".join(u16(s) for s in sids)
    encoding = bytes([0, len(codes)]) + bytes(codes)

    def operand(v):
        return bytes([29]) + u32(v)

    def top(at):
        return (operand(at["charset"]) + bytes([15]) + operand(at["encoding"]) + bytes([16]) +
                operand(at["charstrings"]) + bytes([17]) + operand(len(private)) +
                operand(at["private"]) + bytes([18]))

    header = bytes([1, 0, 4, 4])
    name = index([b"Seed"])
    at = {"charset": 0, "encoding": 0, "charstrings": 0, "private": 0}
    start = len(header) + len(name) + len(index([top(at)])) + len(strings) + len(index([]))
    at["charset"] = start
    at["encoding"] = at["charset"] + len(charset)
    at["charstrings"] = at["encoding"] + len(encoding)
    at["private"] = at["charstrings"] + len(charstrings)
    return (header + name + index([top(at)]) + strings + index([]) + charset + encoding +
            charstrings + private)


def type1():
    clear = (b"%!PS-AdobeFont-1.0: Seed 001\n/FontName /Seed def\n/Encoding 256 array\n"
             b"0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\ndup 1 /f_f_i put\n"
             b"dup 45 /uni2212 put\nreadonly def\ncurrentfile eexec\n")
    return clear + bytes(range(256))


def main():
    os.makedirs(OUT, exist_ok=True)
    names = ["alpha", "beta", "uni2212", "f_f"]
    cmaps = [(3, 0, {0xF041: 1, 0xF042: 2, 0xF02D: 3, 0x01: 4}),
             (1, 0, {0x41: 1, 0x42: 2}),
             (3, 1, {0x3B1: 1, 0x3B2: 2, 0x2212: 3})]
    seeds = {
        "truetype": bytes([1]) + truetype(names, cmaps),
        "truetype_nonames": bytes([1]) + truetype(names, cmaps, post_names=False),
        "type1": bytes([0]) + type1(),
        "cff": bytes([2]) + cff(),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
