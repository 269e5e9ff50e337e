#!/usr/bin/env python3
"""Compares the text that pdfimport, pdftotext and mutool extract from the
corpus with the known texts: word precision, recall and F1 over the longest
common subsequence of words in order, and the same for paragraph breaks at
the aligned words.

usage: compare.py PDFIMPORT [--corpus DIR] [--cache DIR] [--only NAME...]
                  [--check] [--enforce]
  Prints the table, and the documents whose word F1 is below the goal
  (WORD_GOAL on every document).
  --check: exit 1 unless pdfimport reaches the targets (word F1 >= 0.99 on
  every document and >= 0.995 on average; paragraph-break F1 above
  pdftotext's on every document and >= 0.9 on average).
  --enforce: exit 1 when a document falls below its floors (FLOORS: word
  and paragraph-break F1 per document), so regressions fail.
  --cache: where the producers keep their caches (the tests use the build
  tree).
"""
import argparse
import concurrent.futures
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
    # Marks of direction: invisible, and written only by some extractors.
    '\u200e': None, '\u200f': None, '\u061c': None, '\u202a': None, '\u202b': None,
    '\u202c': None, '\u202d': None, '\u202e': None, '\u2066': None, '\u2067': None,
    '\u2068': None, '\u2069': None,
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


def command(tool, pdf, pdfimport):
    """The command line that prints the tool's text of pdf."""
    if tool == 'pdfimport':
        return [pdfimport, 'text', pdf]
    if tool == 'pdftotext':
        return ['pdftotext', '-enc', 'UTF-8', pdf, '-']
    return ['mutool', 'draw', '-q', '-F', 'txt', '-o', '-', pdf]


def extract(tool, pdf, pdfimport):
    r = subprocess.run(command(tool, pdf, pdfimport), stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=300)
    return r.stdout.decode('utf-8', 'replace')


TOOLS = ['pdfimport', 'pdftotext', 'mutool']

# What pdfimport keeps on each document, word F1 then paragraph-break F1:
# --enforce fails when a document falls below its floors. A floor is what
# the document reached when it was added or when the text last got better;
# raise it when a change improves the document, never lower it. A document
# with no entry must reach 0.99 in words and beat pdftotext in paragraphs.
FLOORS = {
    'prose-libreoffice':        (1.000, 1.000),
    'japanese-libreoffice':     (1.000, 1.000),
    'table-libreoffice':        (1.000, 0.333),
    'prose-groff':              (1.000, 1.000),
    'manual-groff':             (1.000, 1.000),
    'prose-latex':              (1.000, 0.923),
    'prose-tesseract':          (1.000, 0.461),
    # TeX hyphenates at line ends; the text host joins such words again.
    'paper-latex':              (1.000, 0.800),
    'ligatures-latex':          (1.000, 1.000),
    'annotated-mutool':         (1.000, 0.941),
    'table-latex':              (1.000, 0.333),
    'prose-enscript':           (1.000, 1.000),
    'prose-chromium':           (1.000, 1.000),
    'paper-chromium':           (1.000, 1.000),
    'table-chromium':           (1.000, 0.428),
    'japanese-chromium':        (1.000, 1.000),
    'figure-matplotlib':        (1.000, 0.666),
    'bitmap-latex':             (1.000, 1.000),
    'math-latex':               (0.974, 0.666),
    'czech-latex':              (1.000, 0.500),
    'prose-dvips':              (1.000, 0.857),
    'prose-xelatex':            (1.000, 0.857),
    'paper-lualatex':           (1.000, 0.666),
    'letterspaced-xelatex':     (1.000, 0.058),
    'form-pdftk':               (1.000, 1.000),
    'form-qpdf':                (1.000, 1.000),
    'rtl-libreoffice':          (1.000, 1.000),
    'rtl-chromium':             (1.000, 1.000),
    'inserted-xelatex':         (1.000, 0.923),
    'tounicode-blanks':         (1.000, 1.000),
    'tounicode-oneline':        (1.000, 1.000),
    'prose-groff-ghostscript':  (1.000, 1.000),
}

# The text goal the corpus is measured against: word F1 on every document.
WORD_GOAL = 0.995


def score_one(job):
    name, tool, corpus, pdfimport = job
    with open(os.path.join(corpus, name + '.txt'), encoding='utf-8') as f:
        known = f.read()
    return (name, tool), score(known, extract(tool, os.path.join(corpus, name + '.pdf'), pdfimport))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pdfimport')
    ap.add_argument('--corpus', help='score the documents already in DIR')
    ap.add_argument('--cache', help="the producers' caches (kept between runs)")
    ap.add_argument('--only', nargs='*', help='only these documents')
    ap.add_argument('--check', action='store_true')
    ap.add_argument('--enforce', action='store_true')
    a = ap.parse_args()
    missing = [t for t in ('soffice', 'groff', 'pdflatex', 'xelatex', 'lualatex', 'enscript',
                           'ps2pdf', 'chromium', 'tesseract', 'pdftk', 'pdftoppm', 'fix-qdf',
                           'qpdf', 'pdftotext', 'mutool') if not shutil.which(t)]
    if missing:
        print('missing tools: ' + ' '.join(missing), file=sys.stderr)
        return 77
    # A corpus made here lives in a temporary directory (under $TMPDIR, which
    # ctest points into the build tree) that goes when the scores are in,
    # also when a producer or an extraction fails.
    with tempfile.TemporaryDirectory(prefix='kord_text_corpus_') as tmp:
        corpus = a.corpus or tmp
        names = sorted(n[:-4] for n in os.listdir(corpus) if n.endswith('.pdf')) if a.corpus else []
        if a.only:
            names = [n for n in names if n in a.only]
        if not names:
            names = make_corpus.build(corpus, a.cache, a.only)
        jobs = [(n, t, corpus, os.path.abspath(a.pdfimport)) for n in names for t in TOOLS]
        with concurrent.futures.ProcessPoolExecutor(min(8, os.cpu_count() or 1)) as pool:
            rows = dict(pool.map(score_one, jobs))

    head = '%-24s %-10s %6s %6s %6s   %6s %6s %6s' % ('document', 'tool', 'w.P', 'w.R', 'w.F1',
                                                    'p.P', 'p.R', 'p.F1')
    print(head)
    print('-' * len(head))
    for name in names:
        for tool in TOOLS:
            (wp, wr, wf), (pp, pr, pf) = rows[name, tool]
            print('%-24s %-10s %6.3f %6.3f %6.3f   %6.3f %6.3f %6.3f' % (
                name, tool, wp, wr, wf, pp, pr, pf))
    print('-' * len(head))
    for tool in TOOLS:
        wf = sum(rows[n, tool][0][2] for n in names) / len(names)
        pf = sum(rows[n, tool][1][2] for n in names) / len(names)
        print('%-24s %-10s %20.3f   %20.3f' % ('average', tool, wf, pf))

    failures, regressions, below_goal = [], [], []
    for n in names:
        wf, pf = rows[n, 'pdfimport'][0][2], rows[n, 'pdfimport'][1][2]
        ref = rows[n, 'pdftotext'][1][2]
        if n in FLOORS:
            word_floor, para_floor = FLOORS[n]
            # The floors have three decimals; a score that prints as its floor keeps it.
            if wf + 1e-9 < word_floor:
                regressions.append('%s: word F1 %.3f < floor %.3f' % (n, wf, word_floor))
            if pf + 1e-9 < para_floor:
                regressions.append('%s: paragraph F1 %.3f < floor %.3f' % (n, pf, para_floor))
        else:
            if wf < 0.99:
                regressions.append('%s: word F1 %.3f < 0.99 (no floor)' % (n, wf))
            if pf <= ref and pf < 1:
                regressions.append('%s: paragraph F1 %.3f not above pdftotext %.3f (no floor)'
                                   % (n, pf, ref))
        if wf < 0.99:
            failures.append('%s: word F1 %.3f < 0.99' % (n, wf))
        if pf <= ref and pf < 1:
            failures.append('%s: paragraph F1 %.3f not above pdftotext %.3f' % (n, pf, ref))
        if wf < WORD_GOAL:
            below_goal.append('%s: word F1 %.3f (pdftotext %.3f, mutool %.3f)' % (
                n, wf, rows[n, 'pdftotext'][0][2], rows[n, 'mutool'][0][2]))
    wavg = sum(rows[n, 'pdfimport'][0][2] for n in names) / len(names)
    pavg = sum(rows[n, 'pdfimport'][1][2] for n in names) / len(names)
    if wavg < 0.995:
        failures.append('average word F1 %.3f < 0.995' % wavg)
    if pavg < 0.9:
        failures.append('average paragraph F1 %.3f < 0.9' % pavg)
    # A document that could not be made is a failure where every producer
    # must be there (CI), else it is named and left out.
    absent = [n for n in FLOORS if n not in names and (not a.only or n in a.only)]
    for n in absent:
        print('not made: %s' % n, file=sys.stderr)
    if absent and os.environ.get('CI') == 'true':
        regressions.append('documents not made: ' + ' '.join(absent))
    for f in below_goal:
        print('below the word goal %.3f: %s' % (WORD_GOAL, f))
    if a.check:
        for f in failures:
            print('target missed: ' + f)
    for f in regressions:
        print('regression: ' + f)
    return 1 if (failures and a.check) or (regressions and a.enforce) else 0


if __name__ == '__main__':
    sys.exit(main())
