#!/usr/bin/env bash
# Makes the release bundle from a Windows build tree: the installer QuorvaneSetup.exe (built
# with makensis from installer/quorvane.nsi), the two programs Quorvane.exe and Quorvane.scr
# without their debug information (the build keeps it, for debugging under Wine), and SHA256SUMS
# over all three (the format `sha256sum -c` reads). The installer carries exactly these programs.
#
# Signing: with a key configured for tools/sign.sh (QUORVANE_SIGN_PKCS12 and its password, or a
# PKCS#11 module and key; see that script), every Windows program is signed with Authenticode, in
# this order: the audio library before it is embedded (the main program is linked again around
# the signed copy), then Quorvane.exe and Quorvane.scr, then the installer, and the uninstaller
# the installer writes at install time as makensis makes it. Without a key the release is
# unsigned and says so.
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
strip=x86_64-w64-mingw32-strip
command -v "$strip" >/dev/null || { echo "release: $strip not found (Debian package binutils-mingw-w64-x86-64)" >&2; exit 1; }

version=$(sed -nE 's/^project\(Quorvane VERSION ([0-9]+(\.[0-9]+){0,3})[ )].*/\1/p' "$root/CMakeLists.txt")
[[ -n "$version" ]] || { echo "release: no project version in CMakeLists.txt" >&2; exit 1; }
# The company, product and copyright the programs' version resources name.
identity() {
    sed -nE "s/^#define QUORVANE_$1 \"(.*)\"$/\1/p" "$root/resources/identity.h"
}
company=$(identity COMPANY) product=$(identity PRODUCT) copyright=$(identity COPYRIGHT)
[[ -n "$company" && -n "$product" && -n "$copyright" ]] ||
    { echo "release: resources/identity.h names no company, product or copyright" >&2; exit 1; }
# Windows version resources want four numbers.
version_quad=$version
while [[ $(tr -cd . <<<"$version_quad" | wc -c) -lt 3 ]]; do
    version_quad=$version_quad.0
done

signing=""
if "$root/tools/sign.sh" --configured; then
    signing=1
else
    echo "release: no signing key configured (see tools/sign.sh): the release is unsigned"
fi
# The audio library goes into the main program through a copy made for embedding, signed when a
# key is configured: make it again, so the program carries a library signed (or not) as this
# release is.
rm -f "$win_build/embed/QuorvaneAudio.dll"
cmake --build "$win_build" --target Quorvane >/dev/null

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/QuorvaneSetup.exe" "$out/Quorvane.exe" "$out/Quorvane.scr" "$out/SHA256SUMS"

compressor=()
if [[ -n "${QUORVANE_RELEASE_COMPRESSOR:-}" ]]; then
    compressor=("-DCOMPRESSOR=$QUORVANE_RELEASE_COMPRESSOR")
fi
# strip stamps the PE header with the current time unless SOURCE_DATE_EPOCH says otherwise: the
# commit's time keeps a release of one commit byte for byte the same.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
for program in Quorvane.exe Quorvane.scr; do
    "$strip" --strip-debug -o "$out/$program" "$bin/$program"
done
sign_nsis=()
if [[ -n "$signing" ]]; then
    "$root/tools/sign.sh" "$out/Quorvane.exe" "$out/Quorvane.scr"
    sign_nsis=("-DSIGN_COMMAND=$root/tools/sign.sh")
fi
# -WX: a warning fails the release, as -Werror does for the programs.
makensis -V2 -WX -INPUTCHARSET UTF8 "${compressor[@]}" "${sign_nsis[@]}" \
    "-DVERSION=$version" "-DVERSION_QUAD=$version_quad" \
    "-DCOMPANY=$company" "-DPRODUCT=$product" "-DCOPYRIGHT=$copyright" \
    "-DPROGRAMS_DIR=$out" "-DICON_FILE=$icon" "-DOUTFILE=$out/QuorvaneSetup.exe" \
    "$root/installer/quorvane.nsi"
(cd "$out" && sha256sum QuorvaneSetup.exe Quorvane.exe Quorvane.scr >SHA256SUMS)

echo "release: Quorvane $version in $out${signing:+, signed}"
(cd "$out" && stat -c "  %10s  %n" QuorvaneSetup.exe Quorvane.exe Quorvane.scr SHA256SUMS)
