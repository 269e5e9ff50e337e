#!/usr/bin/env bash
# Several documents read at once on threads of one process, in a
# ThreadSanitizer build: pdfimport's text, fonts, images and trace of the
# real documents marked "threads" in tests/support/real_documents.txt with
# --jobs 16, and the text of 16 copies of a document whose character sets go
# through the C library's converters (made by make_charsets.py), must equal
# the output of --jobs 1 (standard output, standard error and exit status), and
# the sanitizer must report nothing.
#   tests/threads/run.sh BUILD_DIR   (configured with -DKORD_SANITIZE=thread)
# A listed document that is missing fails the run when CI=true and is left
# out with a message otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
work=$(mktemp -d "$build/threads_XXXXXX")
trap 'rm -rf "$work"' EXIT
# A report ends the process at once with status 66.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"

fail() {
    echo "thread test: $*" >&2
    exit 1
}

files=()
while read -r package path traits; do
    case "$package" in '' | '#'*) continue ;; esac
    case " $traits " in *" threads "*) ;; *) continue ;; esac
    if [ -f "$path" ]; then
        files+=("$path")
    elif [ "${CI:-false}" = true ]; then
        fail "$path is missing (package $package)"
    else
        echo "thread test: leaving out $path: it is missing (package $package)" >&2
    fi
done <"$src/tests/support/real_documents.txt"
[ ${#files[@]} -gt 1 ] || fail "fewer than two of the listed documents are installed"

# run NAME JOBS ARGS...: pdfimport ARGS --jobs JOBS INPUTS in its own folder.
run() {
    local name=$1 jobs=$2
    shift 2
    local dir=$work/$name.$jobs
    mkdir -p "$dir/out"
    local status=0
    (cd "$dir" && "$build/pdfimport" "$@" --jobs "$jobs" "${inputs[@]}") \
        >"$dir/stdout" 2>"$dir/stderr" || status=$?
    echo "$status" >"$dir/status"
    if grep -q "ThreadSanitizer" "$dir/stderr"; then
        cat "$dir/stderr" >&2
        fail "pdfimport $* --jobs $jobs: ThreadSanitizer reported the above"
    fi
}

# compare NAME ARGS...: the same output on one thread and on 16.
compare() {
    local name=$1
    shift
    run "$name" 1 "$@"
    run "$name" 16 "$@"
    for part in stdout stderr status; do
        cmp -s "$work/$name.1/$part" "$work/$name.16/$part" ||
            fail "pdfimport $* --jobs 16: its $part differs from --jobs 1"
    done
}

# Converters opened on several threads at once.
python3 "$here/make_charsets.py" "$work/charsets.pdf"
inputs=()
for _ in $(seq 16); do inputs+=("$work/charsets.pdf"); done
compare charsets text

# Whole documents for the text; the first pages for the rest, which cost
# more per page under the sanitizer.
inputs=("${files[@]}")
compare text text
compare fonts fonts --json --pages 1-2
# Images decoded and written as PNG (the lines name the files).
compare images images --pages 1-2 -o out
# Every host call, with the bytes of each image read back.
compare trace trace --pages 1
echo "thread test: the character sets and ${#files[@]} documents on 16 threads as on one," \
    "no report"
