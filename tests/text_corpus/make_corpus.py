#!/usr/bin/env python3
"""Makes the text corpus: PDFs of known texts written by several producers
(LibreOffice, groff, pdflatex, enscript with ps2pdf, headless Chromium; mutool
adding annotations; an OCR of a rendered page by Tesseract), each rewritten
with classic cross-reference tables by qpdf, and next to each PDF the text it
is known to hold (paragraphs separated by empty lines).

usage: make_corpus.py OUTDIR        (prints the documents made, one per line)
"""
import html
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, 'texts')


def read(name):
    with open(os.path.join(TEXTS, name), encoding='utf-8') as f:
        return f.read()


def paragraphs(text):
    return [p.strip() for p in text.split('\n\n') if p.strip()]


def run(cmd, cwd, **kw):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300, **kw)


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


# ---- producers: each writes tmp/NAME.pdf from its source ------------------

def libreoffice(tmp, name, source_name, source):
    src = os.path.join(tmp, source_name)
    write(src, source)
    profile = 'file://' + os.path.join(tmp, 'lo-profile')
    # HTML through Writer itself: the web view drops the page's first paragraph.
    infilter = ['--infilter=HTML (StarWriter)'] if source_name.endswith('.html') else []
    run(['soffice', '-env:UserInstallation=' + profile, '--headless', *infilter, '--convert-to',
         'pdf', '--outdir', tmp, src], tmp)
    os.replace(os.path.join(tmp, os.path.splitext(source_name)[0] + '.pdf'),
               os.path.join(tmp, name + '.pdf'))


def chromium(tmp, name, page):
    src = os.path.join(tmp, name + '.html')
    write(src, page)
    run(['chromium', '--headless=new', '--no-sandbox', '--disable-gpu', '--no-pdf-header-footer',
         '--user-data-dir=' + os.path.join(tmp, 'chromium'),
         '--print-to-pdf=' + os.path.join(tmp, name + '.pdf'), 'file://' + src], tmp)


def latex(tmp, name, body, options='', preamble=''):
    doc = ('\\documentclass[11pt%s]{article}\n\\usepackage[utf8]{inputenc}\n%s\n'
           '\\pagestyle{empty}\n\\begin{document}\n%s\n\\end{document}\n' % (options, preamble, body))
    write(os.path.join(tmp, name + '.tex'), doc)
    run(['pdflatex', '-interaction=batchmode', name + '.tex'], tmp)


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
                       stderr=subprocess.DEVNULL, check=True, timeout=300)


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
    run(['tesseract', image + '.png', os.path.join(tmp, name), 'pdf', 'txt'], tmp)


def recognised(tmp, name):
    with open(os.path.join(tmp, name + '.txt'), encoding='utf-8') as f:
        return f.read()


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


def roff_escape(line):
    line = line.replace('\\', '\\e')
    return ('\\&' + line) if line[:1] in ('.', "'") else line


def html_page(body, style='', lang='en'):
    return ('<!DOCTYPE html><html lang="%s"><head><meta charset="utf-8"><style>'
            'body{font-family:serif;font-size:12pt;margin:0} %s</style></head><body>%s</body></html>'
            % (lang, style, body))


def html_paragraphs(paras):
    return ''.join('<p>%s</p>' % html.escape(p) for p in paras)


def table_rows(text):
    paras = paragraphs(text)
    head, intro, rows, tail = paras[0], paras[1], paras[2].split('\n'), paras[3]
    return head, intro, [r.split() for r in rows], tail


def build(out):
    tmp = tempfile.mkdtemp(prefix='kord_corpus_')
    made = []
    try:
        prose = read('prose.txt')
        paper = read('paper.txt')
        lig = read('ligatures.txt')
        table = read('table.txt')
        japanese = read('japanese.txt')
        head, intro, rows, tail = table_rows(table)

        docs = []  # (name, producer function, known text)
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
        docs.append(('prose-groff', lambda: groff(
            tmp, 'prose-groff', '.ds CH\n' + ''.join(
                '.PP\n' + '\n'.join(roff_escape(l) for l in p.split('\n')) + '\n'
                for p in paragraphs(prose)), '-ms'), prose))
        man = read('pdfimport.1')
        # The manual's text as groff itself renders it for a terminal; no
        # hyphenation in either rendering, so both break words alike.
        man_text = subprocess.run(['groff', '-man', '-rHY=0', '-Tutf8', '-P-cbou'],
                                  input=man.encode(),
                                  stdout=subprocess.PIPE, check=True).stdout.decode()
        docs.append(('manual-groff', lambda: groff(tmp, 'manual-groff', man, '-man', '-rHY=0'), man_text))
        docs.append(('prose-latex', lambda: latex(
            tmp, 'prose-latex', '\n\n'.join(tex_escape(p) for p in paragraphs(prose))), prose))
        # The known text of an OCR is what Tesseract recognised (read once it ran).
        docs.append(('prose-tesseract', lambda: tesseract(
            tmp, 'prose-tesseract', os.path.join(tmp, 'prose-latex.pdf')),
            lambda: recognised(tmp, 'prose-tesseract')))
        docs.append(('paper-latex', lambda: latex(
            tmp, 'paper-latex', '\n\n'.join(tex_escape(p) for p in paragraphs(paper)),
            ',twocolumn'), paper))
        docs.append(('ligatures-latex', lambda: latex(
            tmp, 'ligatures-latex', '\n\n'.join(tex_escape(p) for p in paragraphs(lig)), '',
            '\\usepackage[textwidth=7cm]{geometry}'), lig))
        tabular = ('\\section*{%s}\n\n%s\n\n\\begin{tabular}{lrrr}\n%s\\end{tabular}\n\n%s'
                   % (head, intro, ''.join(' & '.join(r) + ' \\\\\n' for r in rows), tail))
        docs.append(('table-latex', lambda: latex(tmp, 'table-latex', tabular), table))
        docs.append(('annotated-mutool', lambda: annotated_latex(
            tmp, 'annotated-mutool', '\n\n'.join(tex_escape(p) for p in paragraphs(prose))),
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

        os.makedirs(out, exist_ok=True)
        for name, make, known in docs:
            try:
                make()
                run(['qpdf', '--object-streams=disable', os.path.join(tmp, name + '.pdf'),
                     os.path.join(out, name + '.pdf')], tmp)
            except (OSError, subprocess.SubprocessError) as e:
                print('skipped %s: %s' % (name, e), file=sys.stderr)
                continue
            write(os.path.join(out, name + '.txt'), known() if callable(known) else known)
            made.append(name)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return made


if __name__ == '__main__':
    for name in build(sys.argv[1]):
        print(name)
