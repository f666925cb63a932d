#!/usr/bin/env bash
# Makes the release bundle from a Windows build tree: the installer QuorvaneSetup.exe (built
# with makensis from installer/quorvane.nsi), the two programs Quorvane.exe and Quorvane.scr
# as they are, and SHA256SUMS over all three (the format `sha256sum -c` reads).
#
#   tools/release.sh WIN_BUILD [OUT]      OUT defaults to out/release in the repository
#
# The version is the CMake project version from the top CMakeLists.txt; the icon is the one the
# asset generator wrote into WIN_BUILD/assets. Only the four files above are replaced in OUT.
# QUORVANE_RELEASE_COMPRESSOR=zlib builds a larger installer much faster (for the checks); the
# default is the script's solid LZMA.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 1 ]] || { echo "usage: tools/release.sh WIN_BUILD [OUT]" >&2; exit 2; }
win_build=$(cd "$1" && pwd)
out=${2:-$root/out/release}
bin=$win_build/bin
icon=$win_build/assets/quorvane.ico

for file in "$bin/Quorvane.exe" "$bin/Quorvane.scr" "$icon"; do
    [[ -f "$file" ]] || { echo "release: $file is missing; build the Windows tree first" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "release: makensis not found (Debian package nsis)" >&2; exit 1; }

version=$(sed -nE 's/^project\(Quorvane VERSION ([0-9]+(\.[0-9]+){0,3})[ )].*/\1/p' "$root/CMakeLists.txt")
[[ -n "$version" ]] || { echo "release: no project version in CMakeLists.txt" >&2; exit 1; }
# Windows version resources want four numbers.
version_quad=$version
while [[ $(tr -cd . <<<"$version_quad" | wc -c) -lt 3 ]]; do
    version_quad=$version_quad.0
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/QuorvaneSetup.exe" "$out/Quorvane.exe" "$out/Quorvane.scr" "$out/SHA256SUMS"

compressor=()
if [[ -n "${QUORVANE_RELEASE_COMPRESSOR:-}" ]]; then
    compressor=("-DCOMPRESSOR=$QUORVANE_RELEASE_COMPRESSOR")
fi
# -WX: a warning fails the release, as -Werror does for the programs.
makensis -V2 -WX -INPUTCHARSET UTF8 "${compressor[@]}" \
    "-DVERSION=$version" "-DVERSION_QUAD=$version_quad" \
    "-DPROGRAMS_DIR=$bin" "-DICON_FILE=$icon" "-DOUTFILE=$out/QuorvaneSetup.exe" \
    "$root/installer/quorvane.nsi"
cp "$bin/Quorvane.exe" "$bin/Quorvane.scr" "$out/"
(cd "$out" && sha256sum QuorvaneSetup.exe Quorvane.exe Quorvane.scr >SHA256SUMS)

echo "release: Quorvane $version in $out"
(cd "$out" && stat -c "  %10s  %n" QuorvaneSetup.exe Quorvane.exe Quorvane.scr SHA256SUMS)
