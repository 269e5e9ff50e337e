#!/usr/bin/env python3
"""Compares the word boxes of `pdfimport text --tsv` with pdftotext -bbox.

usage: word_boxes.py PDFIMPORT [--min PERCENT] FILE.pdf...

Words are matched page by page on their text (NFKC): each word of pdfimport
takes the unmatched pdftotext word of the same text whose box is nearest.
A matched word agrees when each of its four coordinates lies within 1 pt of
pdftotext's. Prints one row per file (words of each tool, matched, agreeing)
and the totals, with the share of each side within 1 pt; with --min, exits 1 when the agreeing share of all matched
words is below PERCENT.
"""
import argparse
import html
import re
import subprocess
import sys
import unicodedata

TOLERANCE = 1.0
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" '
                  r'yMax="([-\d.]+)">(.*?)</word>')


def norm(text):
    return unicodedata.normalize("NFKC", text)


def peer_words(path):
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True,
                         text=True, errors="replace", timeout=300).stdout
    pages = []
    for chunk in out.split("<page ")[1:]:
        words = {}
        for m in WORD.finditer(chunk):
            box = tuple(float(m.group(i)) for i in range(1, 5))
            words.setdefault(norm(html.unescape(m.group(5))), []).append(box)
        pages.append(words)
    return pages


def our_words(pdfimport, path):
    out = subprocess.run([pdfimport, "text", "--tsv", path], capture_output=True,
                         text=True, errors="replace", timeout=300).stdout
    pages = {}
    for row in out.splitlines()[1:]:
        f = row.split("\t")
        if len(f) < 9:
            continue
        left, top, width, height = (float(v) for v in f[4:8])
        pages.setdefault(int(f[0]), []).append(
            (norm(f[8]), (left, top, left + width, top + height)))
    return pages


def compare(pdfimport, path):
    peer = peer_words(path)
    ours = our_words(pdfimport, path)
    theirs_count = sum(len(v) for p in peer for v in p.values())
    our_count = matched = agreeing = 0
    sides = [0, 0, 0, 0]
    for number, words in ours.items():
        our_count += len(words)
        if number > len(peer):
            continue
        candidates = peer[number - 1]
        for text, box in words:
            boxes = candidates.get(text)
            if not boxes:
                continue
            dist = [max(abs(a - b) for a, b in zip(box, other)) for other in boxes]
            best = min(range(len(boxes)), key=dist.__getitem__)
            matched += 1
            agreeing += dist[best] <= TOLERANCE
            for i in range(4):
                sides[i] += abs(box[i] - boxes[best][i]) <= TOLERANCE
            boxes.pop(best)
    return [our_count, theirs_count, matched, agreeing] + sides


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pdfimport")
    ap.add_argument("files", nargs="+")
    ap.add_argument("--min", type=float, default=None)
    args = ap.parse_args()
    totals = [0] * 8
    print("file\tours\tpdftotext\tmatched\twithin_1pt\tpercent")
    for path in args.files:
        row = compare(args.pdfimport, path)
        totals = [t + v for t, v in zip(totals, row)]
        share = 100.0 * row[3] / row[2] if row[2] else 0.0
        print(f"{path}\t{row[0]}\t{row[1]}\t{row[2]}\t{row[3]}\t{share:.1f}")
    share = 100.0 * totals[3] / totals[2] if totals[2] else 0.0
    print(f"total\t{totals[0]}\t{totals[1]}\t{totals[2]}\t{totals[3]}\t{share:.2f}")
    if totals[2]:
        print("within 1 pt by side: " + ", ".join(
            f"{name} {100.0 * n / totals[2]:.2f} %"
            for name, n in zip(("left", "top", "right", "bottom"), totals[4:])))
    if args.min is not None and share < args.min:
        print(f"word boxes within 1 pt: {share:.2f} % < {args.min} %", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
