#!/usr/bin/env python3
"""Word agreement with pdftotext: for each PDF of a list, the word multiset F1
of `pdfimport text` against `pdftotext`, and of `mutool draw -F txt` against
`pdftotext` beside it; then the mean of each and the files where pdfimport
trails mutool by more than 0.02.

usage: word_agreement.py PDFIMPORT [PDFIMPORT2 ...] [--list FILE] [--strict]
                         [--jobs N] [--cache DIR] [--worst N] [FILE.pdf ...]
  Several pdfimport binaries (before and after a change) give one column
  each. --list names the files, one path per line, or PACKAGE PATH (#
  starts a comment); the default list is scripts/word_agreement_files.txt,
  the LuaTeX and XeTeX documents of the packages the tests install. Files the machine
  does not hold are skipped and counted. --strict runs pdfimport without
  its extensions. --cache keeps the peers' text between runs.
"""
import argparse
import collections
import concurrent.futures
import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'text_corpus'))
from compare import tokens  # noqa: E402


def run(cmd):
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=600)
    except subprocess.TimeoutExpired:
        return ''
    return r.stdout.decode('utf-8', 'replace')


def peer(tool, pdf, cache):
    key = None
    if cache:
        st = os.stat(pdf)
        key = os.path.join(cache, hashlib.sha1(
            ('%s|%s|%d|%d' % (tool, pdf, st.st_size, st.st_mtime)).encode()).hexdigest())
        if os.path.exists(key):
            with open(key, encoding='utf-8') as f:
                return f.read()
    if tool == 'pdftotext':
        text = run(['pdftotext', '-enc', 'UTF-8', pdf, '-'])
    else:
        text = run(['mutool', 'draw', '-q', '-F', 'txt', '-o', '-', pdf])
    if key:
        with open(key, 'w', encoding='utf-8') as f:
            f.write(text)
    return text


# Bidirectional controls pdftotext puts around runs of right-to-left text.
BIDI_CONTROLS = dict.fromkeys([0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                               0x2067, 0x2068, 0x2069])


def words(text):
    return collections.Counter(w for w, _ in tokens(text.translate(BIDI_CONTROLS)))


def f1(got, want):
    tp = sum((got & want).values())
    n_got, n_want = sum(got.values()), sum(want.values())
    if n_got == 0 and n_want == 0:
        return 1.0
    p = tp / n_got if n_got else 0.0
    r = tp / n_want if n_want else 0.0
    return 2 * p * r / (p + r) if p + r else 0.0


def measure(pdf, binaries, strict, cache):
    want = words(peer('pdftotext', pdf, cache))
    row = [f1(words(peer('mutool', pdf, cache)), want)]
    for b in binaries:
        cmd = [b, 'text'] + (['--strict'] if strict else []) + [pdf]
        row.append(f1(words(run(cmd)), want))
    return row


def read_list(path):
    """Paths, one a line, or PACKAGE PATH lines; # starts a comment."""
    files = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                files.append(line.split()[-1])
    return files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('binaries', nargs='+')
    ap.add_argument('--list')
    ap.add_argument('--strict', action='store_true')
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--cache')
    ap.add_argument('--worst', type=int, default=15)
    a = ap.parse_args()
    binaries = [b for b in a.binaries if not b.endswith('.pdf')]
    files = [b for b in a.binaries if b.endswith('.pdf')]
    if not files:
        files = read_list(a.list or os.path.join(HERE, 'word_agreement_files.txt'))
    present = [f for f in files if os.path.exists(f)]
    if a.cache:
        os.makedirs(a.cache, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        rows = list(pool.map(lambda f: measure(f, binaries, a.strict, a.cache), present))

    names = ['mutool'] + ['pdfimport%d' % (i + 1) if len(binaries) > 1 else 'pdfimport'
                          for i in range(len(binaries))]
    print('files: %d (%d not on this machine)' % (len(present), len(files) - len(present)))
    print('%-12s %8s %8s' % ('tool', 'mean F1', '< 0.9'))
    for i, n in enumerate(names):
        col = [r[i] for r in rows]
        mean = sum(col) / len(col) if col else 0.0
        print('%-12s %8.4f %8d' % (n, mean, sum(1 for v in col if v < 0.9)))
    last = len(names) - 1
    below = sorted(((r[last] - r[0], f, r) for f, r in zip(present, rows)), key=lambda t: t[0])
    trailing = [t for t in below if t[0] < -0.02]
    print('pdfimport (last column) below mutool - 0.02: %d' % len(trailing))
    for d, f, r in below[:a.worst]:
        print('  %+.3f  %s  %s' % (d, ' '.join('%.3f' % v for v in r), f))
    return 0


if __name__ == '__main__':
    sys.exit(main())
