#!/usr/bin/env python3
"""Compares the text that pdfimport, pdftotext and mutool extract from the
corpus with the known texts: word precision, recall and F1 over the longest
common subsequence of words in order, and the same for paragraph breaks at
the aligned words.

usage: compare.py PDFIMPORT [--corpus DIR] [--check]
  --check: exit 1 unless pdfimport reaches the targets (word F1 >= 0.99 on
  every document and >= 0.995 on average; paragraph-break F1 above
  pdftotext's on every document and >= 0.9 on average).
  --enforce: exit 1 when a document misses a per-document target it met
  before (NOT_YET lists the word targets still missed, with the floor each
  must keep), so regressions fail.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_corpus  # noqa: E402

PUNCT = str.maketrans({
    '\u2018': "'", '\u2019': "'", '\u201a': "'", '\u201b': "'", '\u2032': "'",
    '\u201c': '"', '\u201d': '"', '\u201e': '"', '\u201f': '"', '\u2033': '"',
    '\u2010': '-', '\u2011': '-', '\u2012': '-', '\u2013': '-', '\u2014': '-', '\u2015': '-',
    '\u2212': '-', '\u00a0': ' ', '\u00ad': None, '\u200b': None, '\ufeff': None,
})


def is_cjk(c):
    o = ord(c)
    return (0x3000 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF or 0xFF00 <= o <= 0xFFEF
            or 0x20000 <= o <= 0x2FFFF)


def tokens(text):
    """Words (CJK characters one by one), each with a flag: a paragraph starts here."""
    text = unicodedata.normalize('NFKC', text).translate(PUNCT)
    out = []
    for para in re.split(r'\n[ \t\f]*\n', text):
        first = True
        for chunk in para.split():
            run = ''
            for c in chunk:
                if is_cjk(c):
                    if run:
                        out.append((run, first and bool(out)))
                        first, run = False, ''
                    out.append((c, first and bool(out)))
                    first = False
                else:
                    run += c
            if run:
                out.append((run, first and bool(out)))
                first = False
    return out


def lcs_pairs(a, b):
    n, m = len(a), len(b)
    prev = [0] * (m + 1)
    rows = []
    for i in range(n):
        cur = [0] * (m + 1)
        ai = a[i]
        for j in range(m):
            cur[j + 1] = prev[j] + 1 if ai == b[j] else max(prev[j + 1], cur[j])
        rows.append(cur)
        prev = cur
    pairs = []
    i, j = n, m
    while i > 0 and j > 0:
        if a[i - 1] == b[j - 1] and (rows[i - 1][j] == (rows[i - 2][j - 1] if i > 1 else 0) + 1):
            pairs.append((i - 1, j - 1))
            i -= 1
            j -= 1
        elif (rows[i - 2][j] if i > 1 else 0) >= rows[i - 1][j - 1]:
            i -= 1
        else:
            j -= 1
    pairs.reverse()
    return pairs


def prf(tp, got, want):
    p = tp / got if got else (1.0 if want == 0 else 0.0)
    r = tp / want if want else (1.0 if got == 0 else 0.0)
    f = 2 * p * r / (p + r) if p + r else 0.0
    return p, r, f


def score(known, output):
    k, o = tokens(known), tokens(output)
    pairs = lcs_pairs([w for w, _ in k], [w for w, _ in o])
    words = prf(len(pairs), len(o), len(k))
    tp = sum(1 for i, j in pairs if k[i][1] and o[j][1])
    paras = prf(tp, sum(1 for _, f in o if f), sum(1 for _, f in k if f))
    return words, paras


def extract(tool, pdf, pdfimport):
    if tool == 'pdfimport':
        cmd = [pdfimport, 'text', pdf]
    elif tool == 'pdftotext':
        cmd = ['pdftotext', '-enc', 'UTF-8', pdf, '-']
    else:
        cmd = ['mutool', 'draw', '-q', '-F', 'txt', '-o', '-', pdf]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
    return r.stdout.decode('utf-8', 'replace')


TOOLS = ['pdfimport', 'pdftotext', 'mutool']

# Documents whose word F1 is below 0.99 today, with the floor they keep: TeX
# hyphenates at line ends, and the text keeps a line break after the hyphen.
NOT_YET = {'ligatures-latex': 0.88, 'paper-latex': 0.965}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pdfimport')
    ap.add_argument('--corpus')
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--enforce', action='store_true')
    a = ap.parse_args()
    missing = [t for t in ('soffice', 'groff', 'pdflatex', 'enscript', 'ps2pdf', 'chromium',
                           'qpdf', 'pdftotext', 'pdftoppm', 'mutool', 'tesseract')
               if not shutil.which(t)]
    if missing:
        print('missing tools: ' + ' '.join(missing), file=sys.stderr)
        return 77
    # A corpus made here lives in a temporary directory (under $TMPDIR, which
    # ctest points into the build tree) that goes when the scores are in,
    # also when a producer or an extraction fails.
    with tempfile.TemporaryDirectory(prefix='kord_text_corpus_') as tmp:
        corpus = a.corpus or tmp
        names = sorted(n[:-4] for n in os.listdir(corpus) if n.endswith('.pdf')) if a.corpus else []
        if not names:
            names = make_corpus.build(corpus)
        rows = {}
        for name in names:
            with open(os.path.join(corpus, name + '.txt'), encoding='utf-8') as f:
                known = f.read()
            for tool in TOOLS:
                rows[name, tool] = score(known, extract(tool, os.path.join(corpus, name + '.pdf'),
                                                        a.pdfimport))

    head = '%-22s %-10s %6s %6s %6s   %6s %6s %6s' % ('document', 'tool', 'w.P', 'w.R', 'w.F1',
                                                    'p.P', 'p.R', 'p.F1')
    print(head)
    print('-' * len(head))
    for name in names:
        for tool in TOOLS:
            (wp, wr, wf), (pp, pr, pf) = rows[name, tool]
            print('%-22s %-10s %6.3f %6.3f %6.3f   %6.3f %6.3f %6.3f' % (
                name, tool, wp, wr, wf, pp, pr, pf))
    print('-' * len(head))
    for tool in TOOLS:
        wf = sum(rows[n, tool][0][2] for n in names) / len(names)
        pf = sum(rows[n, tool][1][2] for n in names) / len(names)
        print('%-22s %-10s %20.3f   %20.3f' % ('average', tool, wf, pf))

    failures, regressions = [], []
    for n in names:
        floor = NOT_YET.get(n, 0.99)
        if rows[n, 'pdfimport'][0][2] < floor:
            regressions.append('%s: word F1 %.3f < %.3f' % (n, rows[n, 'pdfimport'][0][2], floor))
        if rows[n, 'pdfimport'][0][2] < 0.99:
            failures.append('%s: word F1 %.3f < 0.99' % (n, rows[n, 'pdfimport'][0][2]))
        if rows[n, 'pdfimport'][1][2] <= rows[n, 'pdftotext'][1][2] and rows[n, 'pdfimport'][1][2] < 1:
            failures.append('%s: paragraph F1 %.3f not above pdftotext %.3f' % (
                n, rows[n, 'pdfimport'][1][2], rows[n, 'pdftotext'][1][2]))
            regressions.append(failures[-1])
    wavg = sum(rows[n, 'pdfimport'][0][2] for n in names) / len(names)
    pavg = sum(rows[n, 'pdfimport'][1][2] for n in names) / len(names)
    if wavg < 0.995:
        failures.append('average word F1 %.3f < 0.995' % wavg)
    if pavg < 0.9:
        failures.append('average paragraph F1 %.3f < 0.9' % pavg)
    for f in failures:
        print('target missed: ' + f)
    for f in regressions:
        print('regression: ' + f)
    return 1 if (failures and a.check) or (regressions and a.enforce) else 0


if __name__ == '__main__':
    sys.exit(main())
