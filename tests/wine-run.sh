#!/usr/bin/env bash
# Runs one Windows executable under Wine and returns its exit code.
#
#   tests/wine-run.sh [--prefix DIR] program.exe [arguments...]
#
# Uses a private Wine prefix (default: "wineprefix" in the build tree that holds the program,
# made once with `wineboot -i`) and a private virtual X display, started when it is not up yet,
# so tests never show anything on the user's own screen. Safe to run many at once: the first
# start of the prefix and of the display happen under a lock.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/wine-env.sh
source "$here/wine-env.sh"

prefix=""
if [[ "${1:-}" == "--prefix" ]]; then
    prefix=$2
    shift 2
fi
if [[ $# -lt 1 ]]; then
    echo "usage: $0 [--prefix DIR] program.exe [arguments...]" >&2
    exit 2
fi
program=$1
shift

if [[ -z "$prefix" ]]; then
    prefix=$(quorvane_default_prefix "$program")
fi
quorvane_wine_setup "$prefix"
exec "$QUORVANE_WINE" "$program" "$@"
