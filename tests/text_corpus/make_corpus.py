#!/usr/bin/env python3
"""Makes the text corpus: PDFs of known texts written by several producers
(LibreOffice, groff, pdflatex, latex with dvips and Ghostscript, XeLaTeX,
LuaLaTeX, enscript with ps2pdf, headless Chromium, matplotlib, pdftk and
qpdf filling a form; mutool adding annotations; an OCR of a rendered page
by Tesseract), each rewritten with classic cross-reference tables by qpdf,
and next to each PDF the text it is known to hold (paragraphs separated by
empty lines).

Two documents are LibreOffice files whose ToUnicode CMaps this script
rewrites the way other producers write theirs (no such producer runs here):
blanks inside the hex strings of the destinations, as macOS Quartz writes
them, and the whole CMap on one line, as several PDF libraries write it.

The documents are made in parallel. The producers keep their caches (TeX
fonts made by mktexpk, the LuaTeX font database, matplotlib's font list)
under CACHE, which the tests place in the build tree; without it they live
in the temporary folder and are made again each time.

usage: make_corpus.py OUTDIR [--cache DIR] [--only NAME...]
       (prints the documents made, one per line)
"""
import argparse
import concurrent.futures
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, 'texts')

# Environment of every producer; build() points HOME and the caches into
# CACHE so that nothing is written outside it and the temporary folder.
ENV = dict(os.environ)


def read(name):
    with open(os.path.join(TEXTS, name), encoding='utf-8') as f:
        return f.read()


def paragraphs(text):
    return [p.strip() for p in text.split('\n\n') if p.strip()]


def run(cmd, cwd, env=None, **kw):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300, env=env or ENV, **kw)


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def own_dir(tmp, name):
    """A folder of the document's own, so producers running at once never share files."""
    path = os.path.join(tmp, name + '.d')
    os.makedirs(path, exist_ok=True)
    return path


# ---- producers: each writes tmp/NAME.pdf from its source ------------------

def libreoffice(tmp, name, source_name, source):
    work = own_dir(tmp, name)
    src = os.path.join(work, source_name)
    write(src, source)
    profile = 'file://' + os.path.join(work, 'lo-profile')
    # HTML through Writer itself: the web view drops the page's first paragraph.
    # Plain text in a font named here: the default is whichever installed
    # font fontconfig prefers.
    infilter = ['--infilter=HTML (StarWriter)' if source_name.endswith('.html') else
                '--infilter=Text (encoded):UTF8,LF,DejaVu Sans Mono,en-US,']
    run(['soffice', '-env:UserInstallation=' + profile, '--headless', *infilter, '--convert-to',
         'pdf', '--outdir', work, src], work)
    os.replace(os.path.join(work, os.path.splitext(source_name)[0] + '.pdf'),
               os.path.join(tmp, name + '.pdf'))


def chromium(tmp, name, page):
    work = own_dir(tmp, name)
    src = os.path.join(work, name + '.html')
    write(src, page)
    run(['chromium', '--headless=new', '--no-sandbox', '--disable-gpu', '--no-pdf-header-footer',
         '--user-data-dir=' + os.path.join(work, 'chromium'),
         '--print-to-pdf=' + os.path.join(tmp, name + '.pdf'), 'file://' + src], work)


# No hyphenation: a word broken at a line end is a matter of its own, kept
# out of the documents made for other cases.
NO_HYPHENATION = '\\hyphenpenalty=10000 \\exhyphenpenalty=10000 \\sloppy'
UNICODE_ENGINES = ('xelatex', 'lualatex')


def tex_env(tmp, name):
    """TeX caches of the document's own (mktexpk's fonts, LuaTeX's font
    database), so engines running at once never write the same files."""
    var = os.path.join(ENV['KORD_CORPUS_CACHE'], 'texmf-var', name)
    return dict(ENV, TEXMFVAR=var, TEXMFCACHE=var, VARTEXFONTS=os.path.join(var, 'fonts'))


def latex(tmp, name, body, options='', preamble='', engine='pdflatex', docclass='article'):
    inputenc = '' if engine in UNICODE_ENGINES else '\\usepackage[utf8]{inputenc}\n'
    doc = ('\\documentclass[11pt%s]{%s}\n%s%s\n'
           '\\pagestyle{empty}\n\\begin{document}\n%s\n\\end{document}\n'
           % (options, docclass, inputenc, preamble, body))
    write(os.path.join(tmp, name + '.tex'), doc)
    run([engine, '-interaction=batchmode', '-halt-on-error', name + '.tex'], tmp,
        tex_env(tmp, name))


# latex, dvips and ps2pdf: TeX documents as Ghostscript writes them.
def dvips_ghostscript(tmp, name, body, preamble=''):
    latex(tmp, name, body, preamble=preamble, engine='latex')
    run(['dvips', '-q', name + '.dvi', '-o', name + '.ps'], tmp, tex_env(tmp, name))
    run(['ps2pdf', name + '.ps', name + '.pdf'], tmp)


# A free-text note and a stamp added by mutool (annotate.js) below the text
# of the last page of a pdflatex document: text that only annotation
# appearance streams hold.
def annotated_latex(tmp, name, body):
    latex(tmp, name + '-plain', body)
    run(['mutool', 'run', os.path.join(HERE, 'annotate.js'), name + '-plain.pdf', name + '.pdf'],
        tmp)


def groff(tmp, name, source, macros, *options):
    with open(os.path.join(tmp, name + '.pdf'), 'wb') as out:
        subprocess.run(['groff', macros, *options, '-Tpdf'], input=source.encode(), stdout=out,
                       stderr=subprocess.DEVNULL, check=True, timeout=300, env=ENV)


def groff_ghostscript(tmp, name, source):
    ps = os.path.join(tmp, name + '.ps')
    with open(ps, 'wb') as out:
        subprocess.run(['groff', '-ms', '-rHY=0', '-Tps'], input=source.encode(), stdout=out,
                       stderr=subprocess.DEVNULL, check=True, timeout=300, env=ENV)
    run(['ps2pdf', ps, os.path.join(tmp, name + '.pdf')], tmp)


def enscript(tmp, name, text):
    src = os.path.join(tmp, name + '.txt')
    write(src, text)
    ps = os.path.join(tmp, name + '.ps')
    run(['enscript', '-B', '--word-wrap', '-f', 'Courier10', '-o', ps, src], tmp)
    run(['ps2pdf', ps, os.path.join(tmp, name + '.pdf')], tmp)


def tesseract(tmp, name, source_pdf):
    """Page 1 of source_pdf rendered at 300 dpi and read by Tesseract: the PDF
    with its text layer, and next to it (NAME.txt) the text it recognised,
    which is the text the layer holds."""
    image = os.path.join(tmp, name + '-page')
    run(['pdftoppm', '-r', '300', '-gray', '-singlefile', '-png', source_pdf, image], tmp)
    run(['tesseract', image + '.png', os.path.join(tmp, name), 'pdf', 'txt'], tmp,
        dict(ENV, OMP_THREAD_LIMIT='1'))


def recognised(tmp, name):
    with open(os.path.join(tmp, name + '.txt'), encoding='utf-8') as f:
        return f.read()


def python_with(module):
    """A Python that can import MODULE: this one, or the system's."""
    for python in (sys.executable, '/usr/bin/python3', shutil.which('python3')):
        if python and subprocess.run([python, '-c', 'import ' + module], env=ENV,
                                     stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode == 0:
            return python
    raise OSError('no Python with ' + module)


# A matplotlib figure (its default output: Type 3 fonts drawn with a /space
# glyph); figure.py writes the figure and the text it holds.
def matplotlib_figure(tmp, name):
    known = os.path.join(tmp, name + '.known')
    run([python_with('matplotlib'), os.path.join(HERE, 'figure.py'), name + '.pdf', known], tmp,
        dict(ENV, MPLCONFIGDIR=os.path.join(ENV['KORD_CORPUS_CACHE'], 'matplotlib')))
    with open(known, encoding='utf-8') as f:
        return f.read()


# A form made with hyperref's fields, filled by pdftk: pdftk writes each
# field's appearance stream, or (with need_appearances) leaves that to qpdf.
FORM_FIELDS = [('fullname', 'Ada Mary Lovelace'), ('street', '12 Garden Row'),
               ('town', 'Old Harbour')]
FORM_BODY = ('\\section*{Application for a library card}\n\n'
             'Please write the applicant\'s full name, street and town in the fields below, '
             'one in each field.\n\n\\bigskip\n\\begin{Form}\n%s\\end{Form}\n' % ''.join(
                 '\\noindent\\TextField[name=%s,width=9cm,height=14pt]{}\\par\\medskip\n' % field
                 for field, _ in FORM_FIELDS))
FORM_TEXT = ('Application for a library card\n\nPlease write the applicant\'s full name, street '
             'and town in the fields below, one in each field.\n\n' +
             '\n\n'.join(value for _, value in FORM_FIELDS) + '\n')


def filled_form(tmp, name, appearances):
    latex(tmp, name + '-blank', FORM_BODY, preamble='\\usepackage{hyperref}')
    fdf = os.path.join(tmp, name + '.fdf')
    with open(fdf, 'w', encoding='latin-1') as f:
        f.write('%%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n%s] >> >>\nendobj\n'
                'trailer\n<< /Root 1 0 R >>\n%%%%EOF\n' % ''.join(
                    '<< /T (%s) /V (%s) >>\n' % field for field in FORM_FIELDS))
    if appearances == 'pdftk':
        run(['pdftk', name + '-blank.pdf', 'fill_form', fdf, 'output', name + '.pdf'], tmp)
    else:
        run(['pdftk', name + '-blank.pdf', 'fill_form', fdf, 'output', name + '-filled.pdf',
             'need_appearances'], tmp)
        run(['qpdf', '--generate-appearances', name + '-filled.pdf', name + '.pdf'], tmp)


# Pages of one XeLaTeX document inserted into another by pdfpages, with a
# note of the inserting document on each: XeTeX names the first font of
# every document /F1, so the inserted pages' form XObjects name their own
# font as the page names another.
def inserted_pages(tmp, name, inner_body, note):
    latex(tmp, name + '-inner', inner_body, '',
          '\\usepackage{fontspec}\n\\setmainfont{DejaVu Serif}\n'
          '\\usepackage[margin=3cm,top=2.5cm]{geometry}\n' + NO_HYPHENATION, 'xelatex')
    latex(tmp, name, '\\includepdf[pages=-,picturecommand={\\put(85,100){\\parbox{12cm}{%s}}}]'
          '{%s-inner.pdf}' % (note, name), '', '\\usepackage{fontspec}\n\\usepackage{pdfpages}',
          'xelatex')


# ToUnicode CMaps rewritten the way other producers write them. The file is
# opened by qpdf in QDF form (streams uncompressed), each CMap's text is
# changed and fix-qdf sets the stream lengths and offsets again.
def rewrite_tounicode(tmp, name, change):
    plain = os.path.join(tmp, name + '-plain.pdf')
    os.replace(os.path.join(tmp, name + '.pdf'), plain)
    qdf = os.path.join(tmp, name + '.qdf')
    run(['qpdf', '--qdf', '--object-streams=disable', plain, qdf], tmp)
    with open(qdf, 'rb') as f:
        data = f.read()
    pattern = re.compile(rb'(stream\n)(.*?)(endstream)', re.S)
    count = [0]

    def one(m):
        if b'begincmap' not in m.group(2):
            return m.group(0)
        count[0] += 1
        return m.group(1) + change(m.group(2).decode('latin-1')).encode('latin-1') + m.group(3)

    data = pattern.sub(one, data)
    if not count[0]:
        raise OSError('%s: no ToUnicode CMap to rewrite' % name)
    with open(qdf, 'wb') as f:
        f.write(data)
    with open(os.path.join(tmp, name + '.pdf'), 'wb') as out:
        subprocess.run(['fix-qdf', qdf], stdout=out, check=True, timeout=300, env=ENV)


def blanks_in_destinations(cmap):
    """Each destination of bfchar and bfrange with a blank between its bytes,
    every third one with a line break there instead: <0054> is <00 54>."""
    seen = [0]

    def spaced(hexdigits):
        seen[0] += 1
        gap = '\n' if seen[0] % 3 == 0 else ' '
        return '<' + gap.join(hexdigits[i:i + 2] for i in range(0, len(hexdigits), 2)) + '>'

    def line(m):
        strings = re.findall(r'<([0-9A-Fa-f]*)>', m.group(0))
        head = ''.join('<%s> ' % s for s in strings[:-1])
        return head + spaced(strings[-1])

    def section(m):
        return m.group(1) + re.sub(r'^(?:<[0-9A-Fa-f]*>\s*)+$', line, m.group(2),
                                   flags=re.M) + m.group(3)

    return re.sub(r'(begin(?:bfchar|bfrange)\n)(.*?)(end(?:bfchar|bfrange))', section, cmap,
                  flags=re.S)


def on_one_line(cmap):
    return ' '.join(cmap.split()) + '\n'


# ---- sources ----------------------------------------------------------------

def tex_escape(s):
    out = []
    quote_open = True
    for c in s:
        if c == '"':
            out.append('``' if quote_open else "''")
            quote_open = not quote_open
        elif c in '&%$#_{}':
            out.append('\\' + c)
        else:
            out.append(c)
    return ''.join(out)


def tex_paragraphs(text):
    return '\n\n'.join(tex_escape(p) for p in paragraphs(text))


def roff_escape(line):
    line = line.replace('\\', '\\e')
    return ('\\&' + line) if line[:1] in ('.', "'") else line


def ms_paragraphs(text):
    return '.ds CH\n' + ''.join('.PP\n' + '\n'.join(roff_escape(l) for l in p.split('\n')) + '\n'
                                for p in paragraphs(text))


def html_page(body, style='', lang='en', direction='ltr'):
    return ('<!DOCTYPE html><html lang="%s" dir="%s"><head><meta charset="utf-8"><style>'
            'body{font-family:"DejaVu Serif";font-size:12pt;margin:0} %s</style></head>'
            '<body>%s</body></html>'
            % (lang, direction, style, body))


def html_paragraphs(paras, attributes=''):
    return ''.join('<p%s>%s</p>' % (attributes, html.escape(p)) for p in paras)


def is_hebrew(text):
    return any('\u0590' <= c <= '\u05ff' for c in text)


def table_rows(text):
    paras = paragraphs(text)
    head, intro, rows, tail = paras[0], paras[1], paras[2].split('\n'), paras[3]
    return head, intro, [r.split() for r in rows], tail


def documents(tmp):
    """(name, producer, known text) of every document; a producer that
    returns a text makes that the known text."""
    prose = read('prose.txt')
    paper = read('paper.txt')
    lig = read('ligatures.txt')
    table = read('table.txt')
    japanese = read('japanese.txt')
    head, intro, rows, tail = table_rows(table)

    docs = []
    docs.append(('prose-libreoffice',
                 lambda: libreoffice(tmp, 'prose-libreoffice', 'prose.txt', prose), prose))
    docs.append(('japanese-libreoffice',
                 lambda: libreoffice(tmp, 'japanese-libreoffice', 'japanese.txt', japanese),
                 japanese))
    rows_html = ''.join('<tr>%s</tr>' % ''.join('<td>%s</td>' % c for c in r) for r in rows)
    table_html = ('<p><b>%s</b></p><p>%s</p><table border="1">%s</table><p>%s</p>'
                  % (head, intro, rows_html, tail))
    docs.append(('table-libreoffice',
                 lambda: libreoffice(tmp, 'table-libreoffice', 'table.html',
                                     html_page(table_html)), table))
    docs.append(('prose-groff', lambda: groff(tmp, 'prose-groff', ms_paragraphs(prose), '-ms'),
                 prose))
    man = read('pdfimport.1')
    # The manual's text as groff itself renders it for a terminal; no
    # hyphenation in either rendering, so both break words alike.
    man_text = subprocess.run(['groff', '-man', '-rHY=0', '-Tutf8', '-P-cbou'],
                              input=man.encode(), stdout=subprocess.PIPE, check=True,
                              env=ENV).stdout.decode()
    # A terminal rendering is one endless page whose footer ends with the
    # manual's title; the printed page ends its footer with its number.
    man_text = re.sub(r'\S+(\s*)$', r'1\1', man_text)
    docs.append(('manual-groff', lambda: groff(tmp, 'manual-groff', man, '-man', '-rHY=0'),
                 man_text))
    docs.append(('prose-latex', lambda: latex(tmp, 'prose-latex', tex_paragraphs(prose)), prose))
    # The known text of an OCR is what Tesseract recognised (read once it ran)
    # on the first page of the document above, made again for it.
    docs.append(('prose-tesseract', lambda: (
        latex(tmp, 'prose-tesseract-source', tex_paragraphs(prose)),
        tesseract(tmp, 'prose-tesseract', os.path.join(tmp, 'prose-tesseract-source.pdf')),
        recognised(tmp, 'prose-tesseract'))[2], None))
    docs.append(('paper-latex', lambda: latex(
        tmp, 'paper-latex', tex_paragraphs(paper), ',twocolumn'), paper))
    docs.append(('ligatures-latex', lambda: latex(
        tmp, 'ligatures-latex', tex_paragraphs(lig), '',
        '\\usepackage[textwidth=7cm]{geometry}'), lig))
    tabular = ('\\section*{%s}\n\n%s\n\n\\begin{tabular}{lrrr}\n%s\\end{tabular}\n\n%s'
               % (head, intro, ''.join(' & '.join(r) + ' \\\\\n' for r in rows), tail))
    docs.append(('table-latex', lambda: latex(tmp, 'table-latex', tabular), table))
    docs.append(('annotated-mutool', lambda: annotated_latex(
        tmp, 'annotated-mutool', tex_paragraphs(prose)),
        prose + '\n\nReviewed by the committee\n\nAPPROVED\n'))
    docs.append(('prose-enscript', lambda: enscript(tmp, 'prose-enscript', prose), prose))
    docs.append(('prose-chromium', lambda: chromium(
        tmp, 'prose-chromium', html_page(html_paragraphs(paragraphs(prose)))), prose))
    docs.append(('paper-chromium', lambda: chromium(
        tmp, 'paper-chromium', html_page(html_paragraphs(paragraphs(paper)),
                                         'body{columns:2;column-gap:1cm}')), paper))
    docs.append(('table-chromium', lambda: chromium(
        tmp, 'table-chromium', html_page(table_html)), table))
    docs.append(('japanese-chromium', lambda: chromium(
        tmp, 'japanese-chromium',
        html_page(html_paragraphs(paragraphs(japanese)), 'body{font-family:"Noto Serif CJK JP"}',
                  'ja')), japanese))

    # Producers whose files the designed text rules read poorly, one case each.
    docs.append(('figure-matplotlib', lambda: matplotlib_figure(tmp, 'figure-matplotlib'), None))
    # T1 fonts with no Type 1 version installed: mktexpk makes bitmaps, which
    # pdfTeX embeds as Type 3 fonts with glyphs named /a97, /a98, ... (a text
    # with no ligatures and quotes: their glyphs are named by T1 codes, which
    # no reader maps).
    scan = read('scan.txt')
    docs.append(('bitmap-latex', lambda: latex(
        tmp, 'bitmap-latex', tex_paragraphs(scan), '',
        '\\usepackage[T1]{fontenc}\n' + NO_HYPHENATION), scan))
    # OT1, OML and OMS fonts with no ToUnicode (as pdfTeX wrote them before
    # it made ToUnicode by default): the glyphs come from the fonts' own
    # encodings.
    docs.append(('math-latex', lambda: latex(
        tmp, 'math-latex', read('math.tex'), '',
        '\\usepackage{amsmath}\n\\pdfgentounicode=0\n' + NO_HYPHENATION), read('math.txt')))
    # OT1 builds Czech letters from a letter and a spacing accent.
    czech = read('czech.txt')
    docs.append(('czech-latex', lambda: latex(
        tmp, 'czech-latex', tex_paragraphs(czech), '',
        '\\usepackage[czech]{babel}\n' + NO_HYPHENATION), czech))
    docs.append(('prose-dvips', lambda: dvips_ghostscript(
        tmp, 'prose-dvips', tex_paragraphs(prose), NO_HYPHENATION), prose))
    # OpenType fonts through fontspec, written as Identity-H CID fonts:
    # TrueType by XeTeX, CFF by LuaTeX (Latin Modern, fontspec's default).
    docs.append(('prose-xelatex', lambda: latex(
        tmp, 'prose-xelatex', tex_paragraphs(prose), '',
        '\\usepackage{fontspec}\n\\setmainfont{DejaVu Serif}\n' + NO_HYPHENATION, 'xelatex'),
        prose))
    docs.append(('paper-lualatex', lambda: latex(
        tmp, 'paper-lualatex', tex_paragraphs(paper), ',twocolumn',
        '\\usepackage{fontspec}\n' + NO_HYPHENATION, 'lualatex'), paper))
    docs.append(('letterspaced-xelatex', lambda: latex(
        tmp, 'letterspaced-xelatex', tex_paragraphs(prose), '',
        '\\usepackage{fontspec}\n\\setmainfont{DejaVu Serif}[LetterSpace=15]\n' +
        NO_HYPHENATION, 'xelatex'), prose))
    docs.append(('form-pdftk', lambda: filled_form(tmp, 'form-pdftk', 'pdftk'), FORM_TEXT))
    docs.append(('form-qpdf', lambda: filled_form(tmp, 'form-qpdf', 'qpdf'), FORM_TEXT))
    rtl = read('rtl.txt')
    rtl_html = ''.join('<p dir="rtl" lang="%s">%s</p>' % ('he' if is_hebrew(p) else 'ar',
                                                         html.escape(p))
                       for p in paragraphs(rtl))
    docs.append(('rtl-libreoffice', lambda: libreoffice(
        tmp, 'rtl-libreoffice', 'rtl.html',
        html_page(rtl_html, 'body{font-family:"DejaVu Sans"}', 'he', 'rtl')), rtl))
    # Chromium draws a right-to-left line from the left in one sweep, where
    # LibreOffice draws each run from the left but the runs in reading order.
    docs.append(('rtl-chromium', lambda: chromium(
        tmp, 'rtl-chromium', html_page(rtl_html, 'body{font-family:"DejaVu Sans"}', 'he', 'rtl')),
        rtl))
    inner = paragraphs(prose)[:6]
    note = ('This note was set by the document that inserted the page above.')
    docs.append(('inserted-xelatex', lambda: inserted_pages(
        tmp, 'inserted-xelatex', '\n\n'.join(tex_escape(p) for p in inner[:3]) +
        '\n\n\\newpage\n' + '\n\n'.join(tex_escape(p) for p in inner[3:]), note),
        '\n\n'.join(inner[:3] + [note] + inner[3:] + [note]) + '\n'))
    docs.append(('tounicode-blanks', lambda: (
        libreoffice(tmp, 'tounicode-blanks', 'paper.html',
                    html_page(html_paragraphs(paragraphs(paper)))),
        rewrite_tounicode(tmp, 'tounicode-blanks', blanks_in_destinations))[0], paper))
    docs.append(('tounicode-oneline', lambda: (
        libreoffice(tmp, 'tounicode-oneline', 'prose.html',
                    html_page(html_paragraphs(paragraphs(prose)))),
        rewrite_tounicode(tmp, 'tounicode-oneline', on_one_line))[0], prose))
    # groff's PostScript through Ghostscript: justified lines, kerned pairs
    # and gaps made by moves alone, in a subset font named ABCDEF+Times-Roman.
    docs.append(('prose-groff-ghostscript', lambda: groff_ghostscript(
        tmp, 'prose-groff-ghostscript', ms_paragraphs(prose)), prose))
    return docs


def make_one(tmp, out, name, make, known):
    """Makes one document into OUT; returns its name, or None when a producer failed."""
    try:
        made = make()
        run(['qpdf', '--object-streams=disable', os.path.join(tmp, name + '.pdf'),
             os.path.join(out, name + '.pdf')], tmp)
    except (OSError, subprocess.SubprocessError) as e:
        print('skipped %s: %s' % (name, e), file=sys.stderr)
        return None
    write(os.path.join(out, name + '.txt'),
          made if isinstance(made, str) else known() if callable(known) else known)
    return name


def build(out, cache=None, only=None, jobs=None):
    tmp = tempfile.mkdtemp(prefix='kord_corpus_')
    out = os.path.abspath(out)
    cache = os.path.abspath(cache) if cache else os.path.join(tmp, 'cache')
    home = os.path.join(cache, 'home')
    os.makedirs(home, exist_ok=True)
    ENV.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, '.cache'),
               XDG_CONFIG_HOME=os.path.join(home, '.config'), KORD_CORPUS_CACHE=cache)
    try:
        docs = [d for d in documents(tmp) if not only or d[0] in only]
        os.makedirs(out, exist_ok=True)
        jobs = jobs or min(8, os.cpu_count() or 1)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            made = list(pool.map(lambda d: make_one(tmp, out, *d), docs))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return [name for name in made if name]


if __name__ == '__main__':
    ap = argparse.ArgumentParser()
    ap.add_argument('out')
    ap.add_argument('--cache')
    ap.add_argument('--only', nargs='*')
    a = ap.parse_args()
    for name in build(a.out, a.cache, a.only):
        print(name)
