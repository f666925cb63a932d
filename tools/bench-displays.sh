#!/usr/bin/env bash
# The show on one, two and three displays: frame time against the pixels drawn, under Wine's
# Direct3D 9 on the software rasterizer. Starts the three-display desktop of the end-to-end check
# (tests/xorg-displays.sh), sets "AllDisplays" and runs displays_bench.exe (app/displays_bench.cpp),
# which makes the program's own windows, devices and shows and times FRAMES frames from one fixed
# camera with the first display drawing, then the first two, then all three. A measurement, not a
# test: it prints, it does not judge.
#
#   tools/bench-displays.sh WIN_BUILD [FRAMES]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
win_build=$(cd "$1" && pwd)
frames=${2:-20}
bench="$win_build/bin/displays_bench.exe"
[[ -f "$bench" ]] || { echo "missing $bench (build the displays_bench target)"; exit 1; }

# shellcheck source=tests/xorg-displays.sh
source "$root/tests/xorg-displays.sh"
display=:98
number=${display#:}
out=$(mktemp -d)
config="$out/quorvane-bench-displays.conf"
xorg_pid=

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
# shellcheck disable=SC2034  # read by quorvane_wine_setup
QUORVANE_TEST_DISPLAY=$display

cleanup() {
    stop_xorg
    rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

write_xorg_config
start_xorg
# The end-to-end check's prefix, made for the same layout.
prepare_displays_prefix "$win_build"
settings='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
"$QUORVANE_WINE" reg add "$settings" /v AllDisplays /t REG_SZ /d 1 /f >/dev/null 2>&1
"$QUORVANE_WINE" reg add "$settings" /v UseFSAA /t REG_SZ /d 0 /f >/dev/null 2>&1
(cd "$win_build/bin" && "$QUORVANE_WINE" "$bench" "$frames" 2>/dev/null | tr -d '\r')
