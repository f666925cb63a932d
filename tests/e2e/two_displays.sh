#!/usr/bin/env bash
# A saver run with two displays, end to end, with the real program under Wine: Wine lists both
# displays; `Quorvane.exe /s` makes two top-most, visible "OrbSaverClass" windows, the first (the
# unowned one, where the show is drawn) on the primary display's rectangle and the second, owned
# by the first, on the other display's rectangle; the show comes up with no error box; a key on
# the second (black) window ends the run with exit code 0, and on a second run a key on the first
# window does the same.
#
# The two displays are an Xvfb server with two screens joined by Xinerama and RandR off: then Wine
# lists one monitor per screen (with RandR on it sees only one). Xvfb puts both heads at (0, 0), so
# they overlap and cannot show placement left of or below the primary; the window rectangles are
# compared with the monitors' rectangles instead of asking which monitor a window is on.
#
#   tests/e2e/two_displays.sh WIN_BUILD
#
# Needs WIN_BUILD/bin/Quorvane.exe and WIN_BUILD/bin/display_probe.exe (tests/display_probe.cpp).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "$1" && pwd)
program="$win_build/bin/Quorvane.exe"
probe="$win_build/bin/display_probe.exe"
for file in "$program" "$probe"; do
    [[ -f "$file" ]] || { echo "missing $file"; exit 1; }
done

display=:96
number=${display#:}
xvfb_args=("$display" -screen 0 1280x720x24 -screen 1 1024x768x24 +xinerama -extension RANDR
    -nolisten tcp -noreset)
out=$(mktemp -d)
xvfb_pid=
pid=

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
# shellcheck disable=SC2034  # read by quorvane_wine_setup
QUORVANE_TEST_DISPLAY=$display

cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    if [[ -n "${WINEPREFIX:-}" ]]; then
        "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Our own server, never one that happens to answer: wine-env.sh would reuse any display and make a
# one-screen Xvfb when none answers. A server left behind by an earlier run of this check that was
# killed is recognised by its command line and replaced.
if xdpyinfo -display "$display" >/dev/null 2>&1; then
    old=$(head -c 20 "/tmp/.X${number}-lock" 2>/dev/null | tr -dc 0-9 || true)
    if [[ -n "$old" ]] && [[ "$(tr '\0' ' ' <"/proc/$old/cmdline" 2>/dev/null)" == "Xvfb ${xvfb_args[*]} " ]]; then
        echo "replacing the Xvfb an earlier run left on $display (pid $old)"
        kill "$old"
        for _ in $(seq 1 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
    else
        echo "display $display is in use by another program; this check needs it for itself"
        exit 1
    fi
fi
rm -f "/tmp/.X${number}-lock" "/tmp/.X11-unix/X${number}"
Xvfb "${xvfb_args[@]}" >"$out/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "Xvfb did not start:"; cat "$out/xvfb.log"; exit 1; }

# Wine keeps what it learnt about the displays in the prefix, so a prefix made on another layout
# would describe the wrong displays. The prefix is kept between runs only while it was made for
# exactly this server; making one costs about 15 s.
prefix="$win_build/wineprefix-displays"
layout="${xvfb_args[*]}"
if [[ "$(cat "$prefix/.quorvane-displays" 2>/dev/null)" != "$layout" ]]; then
    rm -rf "$prefix" "$prefix-home"
fi
SECONDS=0
quorvane_wine_setup "$prefix"
echo "$layout" >"$prefix/.quorvane-displays"
echo "Wine prefix ready in ${SECONDS}s ($prefix)"
# Music off keeps the run light.
"$QUORVANE_WINE" reg add 'HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings' \
    /v PlayMusic /t REG_SZ /d 1 /f >/dev/null 2>&1

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
probe() { "$QUORVANE_WINE" "$probe" "$@" 2>/dev/null | tr -d '\r'; }

# The displays as Wine lists them.
monitors=$(probe monitors)
sed 's/^/  /' <<<"$monitors"
primary_rect=$(awk '$1 == "monitor" && $9 == 1 { print $4, $5, $6, $7 }' <<<"$monitors")
other_rect=$(awk '$1 == "monitor" && $9 == 0 { print $4, $5, $6, $7 }' <<<"$monitors")
if ! grep -qx 'monitors 2' <<<"$monitors" || [[ "$primary_rect" != "0 0 1280 720" ]] ||
    [[ "$other_rect" != "0 0 1024 768" ]]; then
    fail "Wine does not list the two displays (expected a primary at 0 0 1280 720 and another at 0 0 1024 768)"
    exit 1
fi
echo "ok: Wine lists two monitors: primary $primary_rect, other $other_rect"

# Fields of window line N of a `windows` listing: rect visible topmost owner hwnd monitor.
window_field() {
    awk -v n="$2" -v f="$3" '$1 == "window" && $2 == n {
        if (f == "rect") print $6, $7, $8, $9
        else if (f == "visible") print $11
        else if (f == "topmost") print $13
        else if (f == "owner") print $15
        else if (f == "hwnd") print $4
        else if (f == "monitor") print $17
    }' <<<"$1"
}

# Mean brightness of the primary display's right edge, x 1024..1279: the one part of it the second
# display's window (1024 x 768 at (0, 0) here) does not cover. The loading screen leaves it black;
# the scene's star field lights it.
edge_brightness() {
    import -display "$display" -window root -crop 256x720+1024+0 +repage "$out/edge.png" 2>/dev/null &&
        convert "$out/edge.png" -colorspace Gray -format '%[fx:mean]' info:
}

# Stops a run that cannot be ended by a key, so the next step starts clean.
stop_run() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    pid=
}

# One saver run ended by a key on saver window $1 (0 the main window, 1 the black one).
run_and_key() {
    local target=$1 listing="" count=0 i rect visible topmost owner main_hwnd level code before
    echo "== run $2: Quorvane.exe /s, ended by a key on window $target"
    SECONDS=0
    "$QUORVANE_WINE" "$program" /s >"$out/wine.log" 2>&1 &
    pid=$!
    while ((SECONDS < 120)); do
        sleep 2
        listing=$(probe windows)
        count=$(awk '$1 == "windows" { print $2 }' <<<"$listing")
        if grep -q '^box ' <<<"$listing"; then
            fail "a message box is on screen: $(grep '^box ' <<<"$listing" | head -n 1 | cut -d' ' -f6-)"
            stop_run
            return
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && code=0 || code=$?
            pid=
            fail "the program ended on its own with exit code $code; Wine's last lines:"
            tail -n 15 "$out/wine.log" | sed 's/^/  /'
            return
        fi
        ((count >= 2)) && break
    done
    sed 's/^/  /' <<<"$listing"
    if [[ "$count" != 2 ]]; then
        fail "expected 2 saver windows after ${SECONDS}s, found ${count:-none}"
        stop_run
        return
    fi
    echo "ok: two saver windows after ${SECONDS}s"

    before=$failed
    main_hwnd=$(window_field "$listing" 0 hwnd)
    for i in 0 1; do
        rect=$(window_field "$listing" $i rect)
        visible=$(window_field "$listing" $i visible)
        topmost=$(window_field "$listing" $i topmost)
        owner=$(window_field "$listing" $i owner)
        if ((i == 0)); then
            [[ "$owner" == 0x0 ]] || fail "window 0 has an owner ($owner)"
            [[ "$rect" == "$primary_rect" ]] ||
                fail "window 0 is at $rect, not on the primary display ($primary_rect)"
        else
            [[ "$owner" == "$main_hwnd" ]] || fail "window 1 is owned by $owner, not by window 0 ($main_hwnd)"
            if [[ "$rect" != "$other_rect" ]]; then
                fail "window 1 is at $rect, not on the other display ($other_rect)"
                # Say where such a rectangle comes from: the saver sizes the window from the
                # display's current settings, and Wine without RandR reports none but the
                # primary's (EnumDisplaySettings gives it 0 x 0 at (0, 0)).
                grep -E '^device [0-9]+ .* attached 1 primary 0 .* size 0x0 ' <<<"$monitors" |
                    sed 's/^/  Wine reports no current settings for a secondary display: /' || true
            fi
        fi
        [[ "$visible" == 1 ]] || fail "window $i is not visible"
        [[ "$topmost" == 1 ]] || fail "window $i is not top-most"
    done
    # Both heads start at (0, 0), so MonitorFromWindow cannot tell them apart; the rectangles
    # above are what places the windows on different displays.
    if ((failed == before)); then
        echo "ok: window 0 unowned on the primary's rectangle, window 1 owned by it on the other's; both visible and top-most"
    fi

    # The Direct3D device and the scene come up: the edge of the primary lights up, and no error
    # box appears on the way (the software renderer takes a while to load the scene).
    level=0
    while ((SECONDS < 150)); do
        level=$(edge_brightness || echo 0)
        awk -v b="$level" 'BEGIN { exit !(b > 0.01) }' && break
        listing=$(probe windows)
        if grep -q '^box ' <<<"$listing"; then
            fail "a message box is on screen: $(grep '^box ' <<<"$listing" | head -n 1 | cut -d' ' -f6-)"
            stop_run
            return
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 2
    done
    if awk -v b="$level" 'BEGIN { exit !(b > 0.01) }'; then
        echo "ok: the show is drawn on the primary display after ${SECONDS}s (edge brightness $level)"
    else
        fail "the show did not appear on the primary display within ${SECONDS}s (edge brightness $level)"
    fi

    # Posting the key is a Wine process of its own; one that fails to start says nothing, so it
    # is tried again before the check gives up, and says so.
    local posted=""
    for _ in 1 2 3; do
        posted=$(probe key "$target" || true)
        [[ -n "$posted" ]] && sed 's/^/  /' <<<"$posted"
        grep -q '^key posted' <<<"$posted" && break
        sleep 1
    done
    if ! grep -q '^key posted' <<<"$posted"; then
        fail "the key could not be posted to window $target"
        stop_run
        return
    fi
    SECONDS=0
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end within 60 s of the key on window $target"
        stop_run
        return
    fi
    wait "$pid" && code=0 || code=$?
    pid=
    if ((code == 0)); then
        echo "ok: the program ended ${SECONDS}s after the key with exit code 0"
    else
        fail "the program ended with exit code $code after the key on window $target"
    fi
    # A window left behind would make the next start give way to a run that is over.
    listing=$(probe windows)
    grep -qx 'windows 0' <<<"$listing" || fail "saver windows are left after the run"
}

run_and_key 1 1
run_and_key 0 2

if ((failed)); then
    echo "FAILED"
    exit 1
fi
echo "ok: two displays, two windows, a key on either ends the run"
