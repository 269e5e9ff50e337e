#!/usr/bin/env bash
# Installs a build into a temporary prefix (in the build tree, removed when
# the script ends) and checks what a user gets: the files in their places,
# the libraries' versioned SONAMEs, no build-tree paths in any RUNPATH, a
# working pdfimport, and small programs built against the package through
# find_package and through pkg-config: one that loads the module, a C host
# that prints a real document's text through the installed library and
# module alone, and the examples of the C interface (libpdfimport).
#   tests/install/run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
work=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$(dirname "$(find "$prefix" -name 'libkord_ut.so.*.*.*' | head -1)")
[ -d "$lib" ] && [ "$lib" != . ] || fail "libkord_ut.so.X.Y.Z is not installed"
for f in bin/pdfimport include/pdfimport/core/common/vw_host.h \
    include/pdfimport/core/common/vw_io.h include/pdfimport/core/common/libkord_ut.h \
    include/pdfimport/core/common/vw_records.h include/pdfimport/host/capi/kord_host.h \
    include/pdfimport/host/io/host_io.h include/pdfimport/host/driver/driver.h \
    include/pdfimport/host/sink/sink.h include/pdfimport/pdfimport.h; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libkord_ut.so libkord_host.so libpdfimport.so pdfimport/vs_pdf.so \
    cmake/pdfimport/pdfimportConfig.cmake pkgconfig/pdfimport.pc pkgconfig/libpdfimport.pc; do
    [ -e "$lib/$f" ] || fail "${lib#"$prefix"/}/$f is not installed"
done

sonames=()
for name in kord_ut kord_host pdfimport; do
    soname=$(readelf -d "$lib/lib$name.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [[ "$soname" =~ ^lib$name\.so\.[0-9]+$ ]] || fail "lib$name has SONAME '$soname'"
    [ -e "$lib/$soname" ] || fail "$soname is not installed"
    sonames+=("$lib/$soname")
done

for f in "$prefix/bin/pdfimport" "$lib/pdfimport/vs_pdf.so" "${sonames[@]}"; do
    paths=$(readelf -d "$f" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
    case "$paths" in
    *"$build"* | *"$src"*) fail "$f keeps the build tree in its RUNPATH: $paths" ;;
    esac
done

# The C interface exports its own names alone.
foreign=$(nm -D --defined-only "$lib/libpdfimport.so" | awk '$2 ~ /^[A-Z]$/ && $3 !~ /^pdfimport_/ {print $3}')
[ -z "$foreign" ] || fail "libpdfimport exports names not its own: $foreign"

# The installed program runs on its own libraries.
export PKG_CONFIG_PATH=$lib/pkgconfig
version=$(pkg-config --modversion pdfimport)
[ "$("$prefix/bin/pdfimport" --version)" = "pdfimport $version" ] ||
    fail "pdfimport --version does not print $version"
"$prefix/bin/pdfimport" info "$src/tests/data/sample.pdf" | grep -q '"status": 0' ||
    fail "the installed pdfimport cannot read tests/data/sample.pdf"

# A consumer through find_package ...
cmake -S "$here/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
[ "$("$work/consumer/consumer")" = ok ] || fail "the find_package consumer failed"

# ... and through pkg-config.
module=$(pkg-config --variable=moduledir pdfimport)/vs_pdf.so
# shellcheck disable=SC2046
cc -o "$work/consumer-pc" "$here/consumer/consumer.c" $(pkg-config --cflags --libs pdfimport) \
    -ldl -Wl,-rpath,"$lib" -DMODULE_PATH="\"$module\""
[ "$("$work/consumer-pc")" = ok ] || fail "the pkg-config consumer failed"
# shellcheck disable=SC2046
cc -o "$work/print-text-pc" "$here/consumer/print_text.c" $(pkg-config --cflags --libs pdfimport) \
    -Wl,-rpath,"$lib"

# The C host prints the text the installed pdfimport prints, of the first
# listed real document marked "sample" that is a plain PDF file.
real=""
while read -r package path traits; do
    case "$package" in '' | '#'*) continue ;; esac
    case " $traits " in *" sample "*) ;; *) continue ;; esac
    case "$path" in *.pdf) ;; *) continue ;; esac
    if [ -f "$path" ]; then
        real=$path
        break
    elif [ "${CI:-false}" = true ]; then
        fail "$path is missing (package $package)"
    fi
done <"$src/tests/support/real_documents.txt"
if [ -z "$real" ]; then
    echo "install test: no listed real document is installed; the C host reads sample.pdf" >&2
    real=$src/tests/data/sample.pdf
fi
"$prefix/bin/pdfimport" text "$real" >"$work/expected.txt" ||
    fail "the installed pdfimport cannot read $real"
for host in "$work/consumer/print_text" "$work/print-text-pc"; do
    env -u KORD_MODULE "$host" "$real" >"$work/text.txt" || fail "$host cannot read $real"
    cmp -s "$work/expected.txt" "$work/text.txt" ||
        fail "$host does not print the text pdfimport prints of $real"
done
# The examples of the C interface, through find_package and through
# pkg-config, print the text pdfimport prints and list and write the images
# pdfimport images lists and writes.
cmake -S "$src/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" >/dev/null
mkdir -p "$work/examples-pc"
for example in print_text list_images; do
    # shellcheck disable=SC2046
    cc -Wall -Wextra -Werror -o "$work/examples-pc/$example" "$src/examples/$example.c" \
        $(pkg-config --cflags --libs libpdfimport) -Wl,-rpath,"$lib"
done
"$prefix/bin/pdfimport" images -o "$work/images-expected" "$real" >"$work/images.jsonl" ||
    fail "the installed pdfimport cannot write the images of $real"
for dir in "$work/examples" "$work/examples-pc"; do
    env -u KORD_MODULE "$dir/print_text" "$real" >"$work/text.txt" ||
        fail "$dir/print_text cannot read $real"
    cmp -s "$work/expected.txt" "$work/text.txt" ||
        fail "$dir/print_text does not print the text pdfimport prints of $real"
    rm -rf "$work/images"
    mkdir "$work/images"
    env -u KORD_MODULE "$dir/list_images" "$real" "$work/images" >"$work/images.txt" ||
        fail "$dir/list_images cannot read $real"
    [ "$(wc -l <"$work/images.txt")" = "$(wc -l <"$work/images.jsonl")" ] ||
        fail "$dir/list_images does not list the images pdfimport lists of $real"
    diff -r "$work/images-expected" "$work/images" >/dev/null ||
        fail "$dir/list_images does not write the images pdfimport writes of $real"
done
echo "install test passed ($prefix)"
