#!/usr/bin/env python3
"""Compares the text pdfimport and mutool extract from real documents with
pdftotext's, file by file.

The documents are every one of tests/support/real_documents.txt (package,
path and traits): the documentation PDFs of the packages the tests install.
Agreement with pdftotext is the word F1 over the longest common subsequence
of the words in order (the words of compare.py: NFKC, quotes and dashes
folded, CJK characters one by one; here only those with a letter or digit):
2 * LCS / (words of the tool + words of pdftotext), taken page by page (form
feeds) when both texts have the same number of pages, else over the whole
text. The bag F1 (the same over the multisets of words, order ignored) is
printed beside it to tell order from content.

A file meets the rule when pdfimport's agreement is at least mutool's minus
0.02. Files that do not yet meet it keep a floor (compared_floors.txt: floor,
then path); --enforce fails when a file meets neither its rule nor its
floor. --update-floors raises the floors to what the files reach now and
drops those of files that meet the rule.

The peers' texts are kept in the cache (by path, size, time and the peers'
versions), so a second run reads only pdfimport's.

usage: compare_docs.py PDFIMPORT [--list FILE] [--floors FILE] [--cache DIR]
                       [--jobs N] [--only SUBSTRING...] [--worst N] [--tsv FILE]
                       [--enforce] [--update-floors]
"""
import argparse
import collections
import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_LIST = os.path.join(ROOT, 'tests', 'support', 'real_documents.txt')
DEFAULT_FLOORS = os.path.join(HERE, 'compared_floors.txt')
MARGIN = 0.02
PEERS = ('pdftotext', 'mutool')
TIMEOUT = 600


def read_list(path):
    docs = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith('#'):
                package, doc = line.split()[:2]
                docs.append((package, doc))
    return docs


def read_floors(path):
    floors = {}
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith('#'):
                    value, doc = line.split(None, 1)
                    floors[doc] = float(value)
    return floors


def tool_version(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return r.stdout.decode('utf-8', 'replace').strip().splitlines()[0]


def key_of(*parts):
    return hashlib.sha1(json.dumps(parts).encode()).hexdigest()


def plain_pdf(doc, cache):
    """The document as a PDF file: .pdf.gz files are unpacked into the cache."""
    if not doc.endswith('.gz'):
        return doc
    st = os.stat(doc)
    out = os.path.join(cache, 'unpacked', key_of(doc, st.st_size, st.st_mtime_ns) + '.pdf')
    if not os.path.exists(out):
        os.makedirs(os.path.dirname(out), exist_ok=True)
        tmp = out + '.%d' % os.getpid()
        with gzip.open(doc, 'rb') as src, open(tmp, 'wb') as dst:
            shutil.copyfileobj(src, dst)
        os.replace(tmp, out)
    return out


def extract(tool, pdf, pdfimport):
    """(text, seconds, note): the note says why the text may be short."""
    start = time.monotonic()
    try:
        r = subprocess.run(compare.command(tool, pdf, pdfimport), stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return '', TIMEOUT, 'timeout'
    note = '' if r.returncode == 0 else 'exit %d' % r.returncode
    return r.stdout.decode('utf-8', 'replace'), time.monotonic() - start, note


def pages(text):
    """Words page by page; a form feed ends a page, and nothing after the last
    one is a page. Tokens with no letter or digit (dot leaders, rules drawn
    with dashes) are no words here."""
    parts = text.split('\f')
    if len(parts) > 1 and not parts[-1].strip():
        parts.pop()
    return [[w for w, _ in compare.tokens(p) if any(c.isalnum() for c in w)] for p in parts]


def lcs_length(a, b):
    """Length of the longest common subsequence (bit-parallel, over b's positions)."""
    if not a or not b:
        return 0
    if len(a) < len(b):
        a, b = b, a
    positions = collections.defaultdict(list)
    for j, w in enumerate(b):
        positions[w].append(j)
    masks = {}
    for w, js in positions.items():
        bits = bytearray((len(b) + 8) // 8)
        for j in js:
            bits[j >> 3] |= 1 << (j & 7)
        masks[w] = int.from_bytes(bits, 'little')
    full = (1 << len(b)) - 1
    v = full
    for w in a:
        m = masks.get(w)
        if m:
            u = v & m
            v = ((v + u) | (v - u)) & full
    return len(b) - bin(v).count('1')


def agreement(ref_pages, out_pages):
    """(LCS F1, bag F1, whether it was taken page by page)."""
    ref = [w for p in ref_pages for w in p]
    out = [w for p in out_pages for w in p]
    total = len(ref) + len(out)
    if total == 0:
        return 1.0, 1.0, True
    by_page = len(ref_pages) == len(out_pages)
    if by_page:
        common = sum(lcs_length(r, o) for r, o in zip(ref_pages, out_pages))
    else:
        common = lcs_length(ref, out)
    bag = sum((collections.Counter(ref) & collections.Counter(out)).values())
    return 2 * common / total, 2 * bag / total, by_page


PUNCTUATION = '.,;:!?()[]{}"\'\u2018\u2019\u201c\u201d'
HYPHEN_BREAK = re.compile(r'(\w+)[-\u00ad\u2010]\n[ \t]*(\w+)')


def signs(ref_pages, out_pages, text):
    """What differs, in numbers: characters and words against pdftotext's,
    U+FFFD, words of two or more of pdftotext's words run together, and
    words broken at a line end by a hyphen (pdftotext joins them)."""
    ref = [w for p in ref_pages for w in p]
    out = [w for p in out_pages for w in p]
    ref_chars = sum(len(w) for w in ref) or 1
    out_chars = sum(len(w) for w in out)
    ref_set = set(ref)
    longest = max((len(w) for w in ref_set), default=0)

    def run_together(w):
        # Whether w is two or more of pdftotext's words with no gap between.
        ends = {0: 0}  # prefix length -> fewest words that make it
        for i in range(1, len(w) + 1):
            best = min((ends[j] + 1 for j in range(max(0, i - longest), i)
                        if j in ends and w[j:i] in ref_set), default=None)
            if best is not None:
                ends[i] = best
        return ends.get(len(w), 0) >= 2

    joined = sum(1 for w in set(out) - ref_set if len(w) > 3 and run_together(w))
    # Words broken by a hyphen at a line end that pdftotext has whole.
    cores = {w.strip(PUNCTUATION) for w in ref_set}
    hyphens = sum(1 for a, b in HYPHEN_BREAK.findall(text)
                  if unicodedata.normalize('NFKC', a + b) in cores)
    return {
        'chars': out_chars / ref_chars,
        'words': len(out) / (len(ref) or 1),
        'fffd': text.count('\ufffd'),
        'joined': joined,
        'hyphens': hyphens,
    }


def tool_result(ref, words, text, seconds, note):
    f1, bag, by_page = agreement(ref, words)
    return {'f1': f1, 'bag': bag, 'by_page': by_page, 'seconds': seconds, 'note': note,
            'signs': signs(ref, words, text)}


def peers(doc, pdf, cache, versions):
    """What the peers give for the document: pdftotext's words page by page,
    mutool's result against them and pdfinfo's fields; kept in the cache with
    the peers' texts."""
    st = os.stat(doc)
    base = os.path.join(cache, 'peers', key_of(doc, st.st_size, st.st_mtime_ns, versions))
    if os.path.exists(base + '.json'):
        with open(base + '.json', encoding='utf-8') as f:
            return json.load(f)
    ref_text, ref_seconds, ref_note = extract('pdftotext', pdf, None)
    mutool_text, mutool_seconds, mutool_note = extract('mutool', pdf, None)
    ref = pages(ref_text)
    record = {'doc': doc, 'ref_pages': ref, 'ref_seconds': ref_seconds, 'ref_note': ref_note,
              'mutool': tool_result(ref, pages(mutool_text), mutool_text, mutool_seconds,
                                    mutool_note)}
    try:
        info = subprocess.run(['pdfinfo', pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=60).stdout.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        info = ''
    fields = dict(line.split(':', 1) for line in info.splitlines() if ':' in line)
    for field in ('Producer', 'Creator', 'Pages'):
        record[field.lower()] = fields.get(field, '').strip()
    os.makedirs(os.path.dirname(base), exist_ok=True)
    for tool, text in (('pdftotext', ref_text), ('mutool', mutool_text)):
        with open(base + '.' + tool + '.txt', 'w', encoding='utf-8') as f:
            f.write(text)
    with open(base + '.json.%d' % os.getpid(), 'w', encoding='utf-8') as f:
        json.dump(record, f)
    os.replace(base + '.json.%d' % os.getpid(), base + '.json')
    return record


def compare_one(job):
    package, doc, cache, pdfimport, versions = job
    if not os.path.exists(doc):
        return {'package': package, 'doc': doc, 'missing': True}
    pdf = plain_pdf(doc, cache)
    result = peers(doc, pdf, cache, versions)
    ref = result.pop('ref_pages')
    text, seconds, note = extract('pdfimport', pdf, pdfimport)
    result['pdfimport'] = tool_result(ref, pages(text), text, seconds, note)
    result['ref_words'] = sum(len(p) for p in ref)
    result['package'] = package
    return result


PRODUCER_GROUPS = [
    ('luatex', 'LuaTeX'), ('luahbtex', 'LuaTeX'), ('luametatex', 'LuaTeX'), ('xdvipdfmx', 'XeTeX'),
    ('xetex', 'XeTeX'), ('pdftex', 'pdfTeX'), ('pdfetex', 'pdfTeX'), ('dvipdfm', 'dvipdfm(x)'),
    ('ghostscript', 'Ghostscript'), ('libreoffice', 'LibreOffice'), ('openoffice', 'LibreOffice'),
    ('groff', 'groff'), ('cairo', 'cairo'), ('acrobat', 'Adobe'), ('distiller', 'Adobe'),
    ('adobe pdf library', 'Adobe'), ('quartz', 'Quartz'), ('mac os', 'Quartz'), ('fop', 'FOP'),
]


def producer_group(r):
    text = (r.get('producer', '') + ' | ' + r.get('creator', '')).lower()
    for key, group in PRODUCER_GROUPS:
        if key in text:
            return group
    return 'other'


def meets_rule(r):
    return r['pdfimport']['f1'] >= r['mutool']['f1'] - MARGIN


def cause_signs(r):
    s = r['pdfimport']['signs']
    out = []
    if r['pdfimport']['note']:
        out.append(r['pdfimport']['note'])
    if s['fffd']:
        out.append('U+FFFD %d' % s['fffd'])
    if s['chars'] < 0.9:
        out.append('chars %.2f' % s['chars'])
    if s['words'] < 0.95 and s['chars'] >= 0.9:
        out.append('words %.2f' % s['words'])
    if s['words'] > 1.05:
        out.append('split %.2f' % s['words'])
    if s['joined']:
        out.append('joined %d' % s['joined'])
    if s.get('hyphens'):
        out.append('hyphens %d' % s['hyphens'])
    if r['ref_words'] < 20:
        out.append('tiny')
    if r['pdfimport']['bag'] - r['pdfimport']['f1'] > 0.05:
        out.append('order')
    return ', '.join(out)


def write_floors(path, results, floors, listed):
    """Floors of the files below the rule: what they reach now, never lower
    than before. Listed files not compared this time keep theirs."""
    kept = {doc: value for doc, value in floors.items() if doc in listed}
    for r in results:
        kept.pop(r['doc'], None)
        if not meets_rule(r):
            value = int(r['pdfimport']['f1'] * 1000) / 1000
            kept[r['doc']] = max(value, floors.get(r['doc'], 0.0))
    lines = ['%.3f %s\n' % (value, doc) for doc, value in sorted(kept.items())]
    with open(path, 'w', encoding='utf-8') as f:
        f.write('# Word agreement with pdftotext that pdfimport keeps on files whose\n'
                '# agreement is still below mutool\'s minus %.2f (compare_docs.py):\n'
                '# floor, then path. Raise a floor when a file gets better; drop the line\n'
                '# when the file meets the rule.\n' % MARGIN)
        f.writelines(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pdfimport')
    ap.add_argument('--list', default=DEFAULT_LIST)
    ap.add_argument('--floors', default=DEFAULT_FLOORS)
    ap.add_argument('--cache', help="kept peers' texts and unpacked files (default: a temporary "
                    'folder, removed at the end)')
    ap.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument('--only', nargs='*', help='only paths containing one of these')
    ap.add_argument('--worst', type=int, default=30, help='files listed at the end, worst first')
    ap.add_argument('--tsv', help='write one line per file to this file')
    ap.add_argument('--enforce', action='store_true')
    ap.add_argument('--update-floors', action='store_true')
    a = ap.parse_args()
    missing_tools = [t for t in ('pdftotext', 'mutool', 'pdfinfo') if not shutil.which(t)]
    if missing_tools:
        print('missing tools: ' + ' '.join(missing_tools), file=sys.stderr)
        return 77
    docs = read_list(a.list)
    if a.only:
        docs = [d for d in docs if any(s in d[1] for s in a.only)]
    floors = read_floors(a.floors)
    tmp = None
    cache = a.cache
    if not cache:
        tmp = cache = tempfile.mkdtemp(prefix='kord_compare_docs_')
    cache = os.path.abspath(cache)
    versions = {'pdftotext': tool_version(['pdftotext', '-v']),
                'mutool': tool_version(['mutool', '-v'])}
    start = time.monotonic()
    jobs = [(package, doc, cache, os.path.abspath(a.pdfimport), versions) for package, doc in docs]
    try:
        with concurrent.futures.ProcessPoolExecutor(a.jobs) as pool:
            results = list(pool.map(compare_one, jobs, chunksize=1))
    finally:
        if tmp:
            shutil.rmtree(tmp, ignore_errors=True)
    elapsed = time.monotonic() - start

    missing = [r for r in results if r.get('missing')]
    results = [r for r in results if not r.get('missing')]
    for r in missing:
        print('missing: %s %s' % (r['package'], r['doc']), file=sys.stderr)
    if not results:
        print('none of the listed documents is installed', file=sys.stderr)
        return 1 if os.environ.get('CI') == 'true' else 77

    if a.tsv:
        with open(a.tsv, 'w', encoding='utf-8') as f:
            f.write('doc\tpackage\tproducer\tpages\twords\tpdfimport\tmutool\tpdfimport_bag\t'
                    'mutool_bag\tby_page\tpdfimport_s\tpdftotext_s\tmutool_s\tsigns\n')
            for r in results:
                f.write('%s\t%s\t%s\t%s\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%s\t%.3f\t%.3f\t%.3f\t%s\n' % (
                    r['doc'], r['package'], producer_group(r), r['pages'], r['ref_words'],
                    r['pdfimport']['f1'], r['mutool']['f1'], r['pdfimport']['bag'],
                    r['mutool']['bag'], r['pdfimport']['by_page'], r['pdfimport']['seconds'],
                    r['ref_seconds'], r['mutool']['seconds'], cause_signs(r)))

    below = sorted((r for r in results if not meets_rule(r)),
                   key=lambda r: r['pdfimport']['f1'] - r['mutool']['f1'])
    n = len(results)
    mean = {tool: sum(r[tool]['f1'] for r in results) / n for tool in ('pdfimport', 'mutool')}
    print('%d files compared with pdftotext in %.0f s (%d jobs)' % (n, elapsed, a.jobs))
    print('mean word agreement: pdfimport %.4f, mutool %.4f' % (mean['pdfimport'],
                                                                 mean['mutool']))
    groups = collections.defaultdict(list)
    for r in results:
        groups[producer_group(r)].append(r)
    print('\n%-12s %5s %9s %9s %7s' % ('producer', 'files', 'pdfimport', 'mutool', 'below'))
    for group, rs in sorted(groups.items(), key=lambda g: -len(g[1])):
        print('%-12s %5d %9.4f %9.4f %7d' % (
            group, len(rs), sum(r['pdfimport']['f1'] for r in rs) / len(rs),
            sum(r['mutool']['f1'] for r in rs) / len(rs), sum(not meets_rule(r) for r in rs)))
    print('\n%d files below mutool - %.2f (worst first; F1 pdfimport / mutool, bag F1, signs):'
          % (len(below), MARGIN))
    for r in below[:a.worst] if a.worst >= 0 else below:
        print('  %.3f %.3f  bag %.3f %.3f  %-11s %s  [%s]' % (
            r['pdfimport']['f1'], r['mutool']['f1'], r['pdfimport']['bag'], r['mutool']['bag'],
            producer_group(r), r['doc'], cause_signs(r)))
    if 0 <= a.worst < len(below):
        print('  ... and %d more' % (len(below) - a.worst))

    failures = []
    for r in results:
        if meets_rule(r):
            continue
        floor = floors.get(r['doc'])
        if floor is None:
            failures.append('%s: %.3f below mutool %.3f - %.2f, and no floor' % (
                r['doc'], r['pdfimport']['f1'], r['mutool']['f1'], MARGIN))
        elif r['pdfimport']['f1'] + 1e-9 < floor:  # floors have three decimals
            failures.append('%s: %.3f below its floor %.3f' % (r['doc'], r['pdfimport']['f1'],
                                                               floor))
    if missing and os.environ.get('CI') == 'true':
        failures.append('%d listed files are missing' % len(missing))
    if a.update_floors:
        write_floors(a.floors, results, floors, {doc for _, doc in read_list(a.list)})
        print('floors written to %s' % a.floors)
    if a.enforce:
        for f in failures:
            print('regression: ' + f)
    elif failures:
        print('%d files meet neither the rule nor a floor (--enforce lists them)' % len(failures))
    return 1 if failures and a.enforce else 0


if __name__ == '__main__':
    sys.exit(main())
