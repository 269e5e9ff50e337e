#!/usr/bin/env python3
"""Whole-process speed of `pdfimport text` against its peers and the floor.

For each document of a fixed list (documentation PDFs of several producers
that the packages of scripts/packages.txt install; see
tests/support/real_documents.txt), as it is and as qpdf's classic rewrite
(--object-streams=disable), hyperfine times

    pdfimport text FILE              (and, with --before, an older pdfimport)
    pdftotext FILE /dev/null
    mutool draw -F txt -o /dev/null FILE
    zlib_floor STREAMS               inflating every content stream alone

and the script prints, per file, the median times and the ratios
pdfimport / peer (below 1 is faster), then their medians. The targets:
pdfimport at least 3 times as fast as pdftotext and 1.5 times as fast as
mutool on every file, and at most 5 times the floor in the median.

The floor's input is made once per file with qpdf: the raw bytes of every
Flate-compressed page content stream and form XObject.

Usage: bench/peers/compare.py --pdfimport build/pdfimport --floor
       build/zlib_floor [--before OLD_PDFIMPORT] [--runs N] [--work DIR]
       [--json OUT.json] [--only SUBSTRING]
"""
import argparse
import gzip
import json
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

# Package and path, as tests/support/real_documents.txt lists them.
DOCUMENTS = [
    ("asymptote-doc", "/usr/share/doc/asymptote/asymptote.pdf"),              # pdfTeX 1.40.24
    ("bzip2-doc", "/usr/share/doc/bzip2/manual.pdf.gz"),                      # PassiveTeX, pdfTeX
    ("fontconfig", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"),       # pdfTeX 1.40.22
    ("fonts-lmodern", "/usr/share/doc/fonts-lmodern/lm-info.pdf"),            # xdvipdfmx 0.7.5
    ("glpk-doc", "/usr/share/doc/glpk-doc/glpk.pdf"),                         # dvipdfmx 2010
    ("gnucobol3", "/usr/share/doc/gnucobol3/gnucobol.pdf"),                   # Texinfo, pdfTeX
    ("gnuplot-doc", "/usr/share/doc/gnuplot/gnuplot.pdf"),                    # pdfTeX 1.40.24
    ("groff", "/usr/share/doc/groff-base/pdf/automake.pdf.gz"),               # gropdf
    ("groff", "/usr/share/doc/groff-base/examples/mom/slide-demo.pdf.gz"),    # gropdf
    ("groff", "/usr/share/doc/groff-base/pdf/pdfmark.pdf.gz"),                # Ghostscript 10
    ("libtasn1-doc", "/usr/share/doc/libtasn1-doc/libtasn1.pdf"),             # Texinfo, pdfTeX
    ("live-manual-pdf",
     "/usr/share/doc/live-manual/pdf/live-manual.portrait.en.a4.pdf.gz"),      # xdvipdfmx
    ("nettle-dev", "/usr/share/doc/nettle-dev/nettle.pdf.gz"),                # pdfTeX 1.40.21
    ("octave-doc", "/usr/share/doc/octave/octave.pdf"),                       # pdfTeX, 1158 pages
    ("octave-doc", "/usr/share/doc/octave/refcard-a4.pdf"),                   # pdfTeX
    ("r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-exts.pdf"),              # pdfTeX
    ("r-doc-pdf", "/usr/share/doc/r-doc-pdf/manual/R-intro.pdf"),             # pdfTeX
    ("shared-mime-info", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"),
    ("texlive-base", "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf"),    # pdfTeX 1.40.11
    ("texlive-base", "/usr/share/doc/texlive-doc/dvipdfm/dvipdfm.pdf"),       # dvipdfm
    ("texlive-base", "/usr/share/doc/texlive-doc/dvipdfm/something.pdf"),     # PStill
    ("texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf"),     # XeTeX
    ("texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/tug2003-slides.pdf"),  # dvipdfmx 2003
    ("texlive-base", "/usr/share/doc/texlive-doc/dvipdfmx/tug2005.pdf"),      # Quartz
    ("texlive-base", "/usr/share/doc/texlive-doc/dvips/dvips.pdf"),           # Ghostscript 9
    ("texlive-base", "/usr/share/doc/texlive-doc/etex/base/etex_man.pdf"),    # dvipdfm 0.12
    ("texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/amsfndoc.pdf"),  # pdfTeX 1.40.13
    ("texlive-base", "/usr/share/doc/texlive-doc/fonts/amsfonts/amsfonts.pdf"),  # LuaTeX 0.70
    ("texlive-base", "/usr/share/doc/texlive-doc/generic/enctex/encdoc-e.pdf"),  # old pdfTeX
    ("texlive-base", "/usr/share/doc/texlive-doc/generic/hyph-utf8/hyph-utf8.pdf"),  # ConTeXt
    ("texlive-base", "/usr/share/doc/texlive-doc/kpathsea/kpathsea.pdf"),     # Texinfo
    ("texlive-base", "/usr/share/doc/texlive-doc/latex/mflogo/mflogo.pdf"),   # pdfTeX 1.40.10
    ("texlive-base",
     "/usr/share/doc/texlive-doc/luatex/base/graphics/luaharfbuzz.pdf"),       # Skia
    ("texlive-base", "/usr/share/doc/texlive-doc/luatex/base/luatex.pdf"),    # LuaTeX 1.16
    ("texlive-base", "/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf"),  # ConTeXt, pdfTeX
    ("texlive-base", "/usr/share/doc/texlive-doc/support/makeindex/makeindex.pdf"),  # Distiller
    ("texlive-base", "/usr/share/doc/texlive-doc/support/texdoc/texdoc.pdf"),  # xdvipdfmx 2021
    ("valgrind", "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"),           # DocBook, pdfTeX
    ("zlib1g-dev", "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"),
]


def name_of(path):
    parts = path.split("/usr/share/doc/", 1)[-1]
    return parts.replace("/", "__").removesuffix(".gz").removesuffix(".pdf")


def materialize(path, work):
    """The document as a plain file in work, or None when it is missing."""
    if not os.path.exists(path):
        return None
    out = os.path.join(work, name_of(path) + ".pdf")
    if not os.path.exists(out):
        if path.endswith(".gz"):
            with gzip.open(path, "rb") as src, open(out, "wb") as dst:
                shutil.copyfileobj(src, dst)
        else:
            shutil.copyfile(path, out)
    return out


def classic(pdf):
    out = pdf.removesuffix(".pdf") + ".classic.pdf"
    if not os.path.exists(out):
        r = subprocess.run(["qpdf", "--object-streams=disable", pdf, out],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode not in (0, 3) or not os.path.exists(out):
            return None
    return out


def is_flate(stream_dict):
    f = stream_dict.get("/Filter")
    return f == "/FlateDecode" or f == ["/FlateDecode"]


def floor_input(pdf):
    """Raw bytes of the content streams, each after its 4-byte length."""
    out = pdf.removesuffix(".pdf") + ".streams"
    if os.path.exists(out):
        return out
    with tempfile.TemporaryDirectory() as tmp:
        r = subprocess.run(
            ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--decode-level=none",
             "--json-stream-data=file", "--json-stream-prefix=" + os.path.join(tmp, "s"), pdf],
            capture_output=True)
        if r.returncode not in (0, 3):
            return None
        doc = json.loads(r.stdout)
        objects = {}
        for part in doc["qpdf"]:
            objects.update(part)
        wanted = []
        for page in doc["pages"]:
            wanted += page.get("contents", [])
        for key, value in objects.items():
            stream = value.get("stream") if isinstance(value, dict) else None
            if stream and stream.get("dict", {}).get("/Subtype") == "/Form":
                wanted.append(key.removeprefix("obj:"))
        with open(out, "wb") as dst:
            for ref in wanted:
                stream = objects.get("obj:" + ref, {}).get("stream")
                if not stream or not is_flate(stream.get("dict", {})):
                    continue
                with open(stream["datafile"], "rb") as f:
                    data = f.read()
                dst.write(struct.pack("<I", len(data)) + data)
    return out


def time_commands(commands, runs):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        cmd = ["hyperfine", "-N", "-w", "1", "-r", str(runs), "-i", "--export-json",
               report.name] + commands
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        results = json.load(open(report.name))["results"]
    return [r["median"] for r in results]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--pdfimport", required=True)
    ap.add_argument("--floor", required=True, help="the zlib_floor program")
    ap.add_argument("--before", help="an older pdfimport to time as well")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", help="where the documents are prepared (kept between runs)")
    ap.add_argument("--json", help="write the figures here")
    ap.add_argument("--only", help="only documents whose name holds this")
    args = ap.parse_args()
    for tool in ("hyperfine", "qpdf", "pdftotext", "mutool"):
        if not shutil.which(tool):
            sys.exit(f"compare.py: {tool} is not installed")
    work = args.work or tempfile.mkdtemp(prefix="kord_peers_")
    os.makedirs(work, exist_ok=True)

    rows = []
    for package, path in DOCUMENTS:
        if args.only and args.only not in path:
            continue
        pdf = materialize(path, work)
        if not pdf:
            print(f"missing: {path} (package {package})", file=sys.stderr)
            continue
        for variant, file in (("as is", pdf), ("classic", classic(pdf))):
            streams = floor_input(file) if file else None
            if not file or not streams:
                print(f"skipped: {name_of(path)} {variant}", file=sys.stderr)
                continue
            commands = [f"{args.pdfimport} text {file}", f"pdftotext {file} /dev/null",
                        f"mutool draw -F txt -o /dev/null {file}", f"{args.floor} {streams}"]
            if args.before:
                commands.append(f"{args.before} text {file}")
            t = time_commands(commands, args.runs)
            row = {"document": name_of(path), "variant": variant, "pdfimport": t[0],
                   "pdftotext": t[1], "mutool": t[2], "floor": t[3]}
            if args.before:
                row["before"] = t[4]
            rows.append(row)
            print(f"{row['document'][:44]:44} {variant:7} pdfimport {t[0] * 1e3:8.1f} ms  "
                  f"/pdftotext {t[0] / t[1]:5.2f}  /mutool {t[0] / t[2]:5.2f}  "
                  f"/floor {t[0] / t[3]:6.1f}" +
                  (f"  before {t[4] * 1e3:8.1f} ms" if args.before else ""), flush=True)

    if not rows:
        sys.exit("compare.py: no documents")
    print(f"\n{len(rows)} files; medians of pdfimport / peer:")
    for peer, target in (("pdftotext", 1 / 3), ("mutool", 1 / 1.5), ("floor", 5)):
        ratios = [r["pdfimport"] / r[peer] for r in rows]
        worst = max(ratios)
        meets = sum(x <= target for x in ratios)
        print(f"  {peer:9}  median {statistics.median(ratios):6.2f}  worst {worst:6.2f}  "
              f"within {target:.2f}: {meets} of {len(rows)}")
    if args.before:
        ratios = [r["pdfimport"] / r["before"] for r in rows]
        print(f"  before     median {statistics.median(ratios):6.2f}  worst {max(ratios):6.2f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    main()
