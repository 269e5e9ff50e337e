#!/usr/bin/env bash
# Installs a build into a temporary prefix (in the build tree, removed when
# the script ends) and checks what a user gets: the
# files in their places, libkord_ut's versioned SONAME, no build-tree paths
# in any RUNPATH, a working pdfimport, and a small program built against the
# package through find_package and through pkg-config.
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
    include/pdfimport/core/common/vw_io.h include/pdfimport/core/common/libkord_ut.h; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libkord_ut.so pdfimport/vs_pdf.so cmake/pdfimport/pdfimportConfig.cmake \
    pkgconfig/pdfimport.pc; do
    [ -e "$lib/$f" ] || fail "${lib#"$prefix"/}/$f is not installed"
done

soname=$(readelf -d "$lib/libkord_ut.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" =~ ^libkord_ut\.so\.[0-9]+$ ]] || fail "libkord_ut has SONAME '$soname'"
[ -e "$lib/$soname" ] || fail "$soname is not installed"

for f in "$prefix/bin/pdfimport" "$lib/pdfimport/vs_pdf.so" "$lib/$soname"; do
    paths=$(readelf -d "$f" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
    case "$paths" in
    *"$build"* | *"$src"*) fail "$f keeps the build tree in its RUNPATH: $paths" ;;
    esac
done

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
echo "install test passed ($prefix)"
