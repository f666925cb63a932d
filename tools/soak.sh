#!/usr/bin/env bash
# Runs the show for a long time under Wine on a virtual 1280 x 720 display and reports the
# process's memory and handle counts once the scene runs and again at the end: nothing may grow.
# Not part of CI.
#
#   tools/soak.sh WIN_BUILD [minutes]      default 30; SOAK_SAMPLE_MINUTES sets the sampling
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
win_build=$(cd "$1" && pwd)
minutes=${2:-30}

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
QUORVANE_TEST_DISPLAY=:93
quorvane_wine_setup "$win_build/wineprefix-soak"

# What Windows reports (Wine fills in the working set; its handle and GUI counts for another
# process read 0) and what Linux sees of the same process: resident memory, threads, open files.
probe() {
    local windows linux_pid
    windows=$("$QUORVANE_WINE" "$win_build/bin/process_probe.exe" 2>/dev/null | tr -d '\r')
    linux_pid=$(pgrep -f 'Quorvane.exe /s' | head -n 1)
    if [[ -n "$linux_pid" ]]; then
        echo "$windows | rss=$(awk '/VmRSS/ {print $2 $3}' "/proc/$linux_pid/status")" \
             "threads=$(awk '/Threads/ {print $2}' "/proc/$linux_pid/status")" \
             "fds=$(ls "/proc/$linux_pid/fd" | wc -l)"
    else
        echo "$windows | no process"
    fi
}

"$QUORVANE_WINE" "$win_build/bin/Quorvane.exe" /s >/dev/null 2>&1 &
pid=$!
# Samples every SOAK_SAMPLE_MINUTES (default 5), the first once the loading screens and the
# fade-in are over, so a rise can be told from a level.
sample=${SOAK_SAMPLE_MINUTES:-5}
sleep 60
echo "soak: after 1 minute: $(probe)"
elapsed=1
while ((elapsed < minutes)); do
    step=$((sample < minutes - elapsed ? sample : minutes - elapsed))
    sleep $((step * 60))
    elapsed=$((elapsed + step))
    echo "soak: after $elapsed minutes: $(probe)"
done
shot="$root/out/soak-last.png"
mkdir -p "$root/out"
import -display "$DISPLAY" -window root "$shot" 2>/dev/null && echo "soak: last screen in $shot"

quorvane_key_to_show
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null && code=0 || code=$?
"$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
pkill -f "Xvfb $DISPLAY " >/dev/null 2>&1 || true
echo "soak: exit code $code"
