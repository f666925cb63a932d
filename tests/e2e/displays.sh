#!/usr/bin/env bash
# A saver run on three displays, end to end, with the real program under Wine. The displays are
# the outputs of one Xorg screen (dummy video driver, RandR on): the primary, 1280 x 720, with a
# 1024 x 768 display on its left and an 800 x 600 one below it, so the desktop reaches left of and
# below the primary's origin. Wine lists them as three monitors, the primary at (0, 0).
#
# Run 1, "AllDisplays" off: `Quorvane.exe /s` makes three top-most, visible "OrbSaverClass"
# windows: the unowned one (where the show is drawn) on the primary's rectangle and one owned by
# it on each other display's rectangle, each window on a monitor of its own; the show comes up on
# the primary with no error box while the other two displays stay black; a key on the left
# display's window ends the run with exit code 0 and leaves no saver window.
# Run 2, "AllDisplays" on: the same three windows, and every display shows a lit planet; a key on
# the window below the primary ends the run likewise.
#
# What is on screen is read from X, a screenshot of the root window cut into the displays'
# rectangles (see `measure` for what counts as a lit planet and as black).
#
#   tests/e2e/displays.sh WIN_BUILD
#
# Needs WIN_BUILD/bin/Quorvane.exe and WIN_BUILD/bin/display_probe.exe (tests/display_probe.cpp).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "$1" && pwd)
program="$win_build/bin/Quorvane.exe"
probe_exe="$win_build/bin/display_probe.exe"
for file in "$program" "$probe_exe"; do
    [[ -f "$file" ]] || { echo "missing $file"; exit 1; }
done

# The layout and the X server (displays, mode, x_rect, desktop_rect, write_xorg_config,
# start_xorg).
# shellcheck source=tests/xorg-displays.sh
source "$root/tests/xorg-displays.sh"

display=:97
number=${display#:}
settings='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
out=$(mktemp -d)
config="$out/quorvane-displays.conf"
xorg_pid=
pid=

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
# shellcheck disable=SC2034  # read by quorvane_wine_setup
QUORVANE_TEST_DISPLAY=$display

cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
    stop_xorg
    rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
probe() { "$QUORVANE_WINE" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }

# Monitor index (in the probe's list) of each display, filled by check_monitors.
declare -A monitor_of

# Wine lists one monitor per display at its place on the desktop, the primary marked as such.
check_monitors() {
    local monitors name index flag
    monitors=$(probe monitors)
    sed 's/^/  /' <<<"$monitors"
    for name in "${displays[@]}"; do
        read -r index flag < <(awk -v r="${desktop_rect[$name]}" \
            '$1 == "monitor" && $4 " " $5 " " $6 " " $7 == r { print $2, $9 }' \
            <<<"$monitors") || true
        if [[ -z "$index" ]]; then
            fail "Wine lists no monitor at ${desktop_rect[$name]} for the $name display"
        elif [[ "$flag" != "$([[ $name == primary ]] && echo 1 || echo 0)" ]]; then
            fail "the monitor at ${desktop_rect[$name]} has primary $flag"
        fi
        monitor_of[$name]=$index
    done
    grep -qx "monitors ${#displays[@]}" <<<"$monitors" ||
        fail "Wine does not list exactly ${#displays[@]} monitors"
    ((failed == 0)) || exit 1
    echo "ok: Wine lists the three displays, $(for name in "${displays[@]}"; do
        printf '%s at %s, ' "$name" "${desktop_rect[$name]}"; done | sed 's/, $//')"
}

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

# The index in a `windows` listing of the window on display $2, or nothing.
window_on() {
    awk -v r="${desktop_rect[$2]}" \
        '$1 == "window" && $6 " " $7 " " $8 " " $9 == r { print $2; exit }' <<<"$1"
}

# What each display shows, from one screenshot of the X screen; a line per display:
#   NAME mean M stars S planet P
# M is the mean brightness (0..1). S and P come from the display cut into blocks of about 32 x 32
# pixels: S is the fraction of blocks with a star in them (a point a tenth of full brightness
# above its 5 x 5 neighbourhood, found by a white top-hat), P the fraction with no star and a mean
# brightness above 0.08.
# Brightness alone cannot tell the planet from the sky: the band of the galaxy is as bright as
# the planet's face when the sun is behind it. But the sky has stars everywhere, the band most of
# all, and the planet hides them. Measured on the show's own frames: P was 0.36..0.68 with the
# camera at its starting distance (lit from the front or from behind), 0.08 at its widest view
# with the sun behind the planet, at most 0.002 for the sky alone (band or none), 0.03..0.04 for
# the loading screen's picture of the planet and 0 for black. A lit planet is P of a tenth or more
# with stars round it (S at least 0.05; a plain grey window is P 1, S 0); black is M near 0.
measure() {
    local name args=() width height blocks
    import -display "$display" -window root "$out/screen.ppm" 2>/dev/null || return 1
    for name in "${displays[@]}"; do
        width=${mode[$name]%x*}
        height=${mode[$name]#*x}
        blocks="$((width / 32))x$((height / 32))!"
        args+=(\( mpr:screen -crop "${x_rect[$name]}" +repage -write mpr:display \)
            \( mpr:display -morphology TopHat Square:2 -threshold 10% -scale "$blocks"
               -threshold 0 -write mpr:stars \)
            \( mpr:display -scale "$blocks" -threshold 8% \( mpr:stars -negate \)
               -compose multiply -composite \))
    done
    convert "$out/screen.ppm" -colorspace Gray -write mpr:screen +delete "${args[@]}" \
        -format '%[fx:mean]\n' info: 2>/dev/null |
        awk -v names="${displays[*]}" 'BEGIN { split(names, name, " ") }
            { v[NR] = $1 }
            END {
                for (i = 1; 3 * i <= NR; i++)
                    printf "%s mean %.4f stars %.3f planet %.3f\n", name[i], v[3 * i - 2],
                        v[3 * i - 1], v[3 * i]
            }'
}

# The verdicts on one display's line of `measure`.
is_lit() { awk '{ exit !(NF == 7 && $7 >= 0.10 && $5 >= 0.05) }' <<<"$1"; }
is_black() { awk '{ exit !(NF == 7 && $3 < 0.005) }' <<<"$1"; }

# Stops a run that cannot be ended by a key, so the next step starts clean.
stop_run() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    pid=
}

# Fails and stops the run when a message box is on screen (a saver that cannot start says why in
# one and waits for OK) or when the program has ended on its own.
run_broken() {
    local listing=$1 code
    if grep -q '^box ' <<<"$listing"; then
        fail "a message box is on screen:" \
            "$(grep '^box ' <<<"$listing" | head -n 1 | cut -d' ' -f6-)"
        stop_run
        return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && code=0 || code=$?
        pid=
        fail "the program ended on its own with exit code $code; Wine's last lines:"
        tail -n 15 "$out/wine.log" | sed 's/^/  /'
        return 0
    fi
    return 1
}

# Starts `Quorvane.exe /s` and waits for its three windows, then checks where they are: the
# unowned one on the primary, one owned by it on each other display, all visible and top-most,
# each on its display's monitor. Returns 1 when the run cannot go on.
start_run() {
    local listing="" count=0 name i before owner main rect monitor what
    "$QUORVANE_WINE" "$program" /s >"$out/wine.log" 2>&1 &
    pid=$!
    while ((SECONDS < 120)); do
        sleep 2
        listing=$(probe windows)
        run_broken "$listing" && return 1
        count=$(awk '$1 == "windows" { print $2 }' <<<"$listing")
        ((count >= ${#displays[@]})) && break
    done
    sed 's/^/  /' <<<"$listing"
    if [[ "$count" != "${#displays[@]}" ]]; then
        fail "expected ${#displays[@]} saver windows after ${SECONDS}s, found ${count:-none}"
        stop_run
        return 1
    fi
    echo "ok: three saver windows after ${SECONDS}s"

    before=$failed
    main=$(window_field "$listing" 0 hwnd)
    [[ "$(window_field "$listing" 0 owner)" == 0x0 ]] || fail "window 0 has an owner"
    rect=$(window_field "$listing" 0 rect)
    [[ "$rect" == "${desktop_rect[primary]}" ]] ||
        fail "window 0 is at $rect, not on the primary (${desktop_rect[primary]})"
    for name in "${displays[@]}"; do
        i=$(window_on "$listing" "$name")
        if [[ -z "$i" ]]; then
            fail "no saver window on the $name display (${desktop_rect[$name]})"
            continue
        fi
        what="the window on the $name display"
        owner=$(window_field "$listing" "$i" owner)
        if [[ "$name" != primary && "$owner" != "$main" ]]; then
            fail "$what is owned by $owner, not by window 0 ($main)"
        fi
        [[ "$(window_field "$listing" "$i" visible)" == 1 ]] || fail "$what is not visible"
        [[ "$(window_field "$listing" "$i" topmost)" == 1 ]] || fail "$what is not top-most"
        monitor=$(window_field "$listing" "$i" monitor)
        [[ "$monitor" == "${monitor_of[$name]}" ]] ||
            fail "$what is on monitor $monitor, not on the display's (${monitor_of[$name]})"
    done
    if ((failed == before)); then
        echo "ok: window 0 unowned on the primary, the others owned by it, one on each display" \
            "and its monitor; all visible and top-most"
    fi
}

# Watches the screen until every display named in $@ shows a lit planet (the show can take a
# couple of minutes to load under the software renderer, longer with a device per display), then
# checks that those are lit and the others black. Gives up 150 s into the run.
watch_show() {
    local lit=" $* " levels="" name line ready
    while true; do
        levels=$(measure || true)
        ready=1
        for name in "$@"; do
            is_lit "$(grep "^$name " <<<"$levels")" || ready=0
        done
        ((ready)) && break
        ((SECONDS >= 150)) && break
        run_broken "$(probe windows)" && return 1
        sleep 2
    done
    sed 's/^/  /' <<<"$levels"
    for name in "${displays[@]}"; do
        line=$(grep "^$name " <<<"$levels" || true)
        if [[ "$lit" == *" $name "* ]]; then
            if is_lit "$line"; then
                echo "ok: the $name display shows a lit planet after ${SECONDS}s"
            else
                fail "the $name display shows no lit planet after ${SECONDS}s:" \
                    "${line:-no measurement}"
            fi
        elif is_black "$line"; then
            echo "ok: the $name display is black"
        else
            fail "the $name display is not black: ${line:-no measurement}"
        fi
    done
    return 0
}

# A key on the window of display $1 ends the run with exit code 0 and leaves no saver window (one
# left behind would make the next start give way to a run that is over).
end_with_key() {
    local name=$1 listing i hwnd posted="" code
    listing=$(probe windows)
    i=$(window_on "$listing" "$name")
    if [[ -z "$i" ]]; then
        fail "no saver window on the $name display to post the key to"
        stop_run
        return
    fi
    hwnd=$(window_field "$listing" "$i" hwnd)
    # Posting the key is a Wine process of its own; one that fails to start says nothing, so it
    # is tried again before the check gives up, and says so.
    for _ in 1 2 3; do
        posted=$(probe key "$i" || true)
        [[ -n "$posted" ]] && sed 's/^/  /' <<<"$posted"
        grep -q '^key posted' <<<"$posted" && break
        sleep 1
    done
    if ! grep -qx "key posted to window $i hwnd $hwnd" <<<"$posted"; then
        fail "the key could not be posted to the window on the $name display ($hwnd)"
        stop_run
        return
    fi
    SECONDS=0
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end within 60 s of the key on the $name display"
        stop_run
        return
    fi
    wait "$pid" && code=0 || code=$?
    pid=
    if ((code == 0)); then
        echo "ok: the program ended ${SECONDS}s after the key on the $name display with exit code 0"
    else
        fail "the program ended with exit code $code after the key on the $name display"
    fi
    listing=$(probe windows)
    grep -qx 'windows 0' <<<"$listing" || fail "saver windows are left after the run"
}

# One saver run: "AllDisplays" $2, the show expected lit on the displays in $3, ended by a key on
# the window of display $4.
saver_run() {
    local run=$1 all=$2 lit=$3 key=$4 started
    started=$(date +%s)
    echo "== run $run: AllDisplays $all, Quorvane.exe /s, the show on: $lit;" \
        "key on the $key display"
    "$QUORVANE_WINE" reg add "$settings" /v AllDisplays /t REG_SZ /d "$all" /f >/dev/null 2>&1
    SECONDS=0
    if start_run; then
        # shellcheck disable=SC2086  # a list of names
        watch_show $lit && end_with_key "$key"
    fi
    echo "== run $run took $(($(date +%s) - started))s"
}

write_xorg_config
start_xorg

SECONDS=0
prepare_displays_prefix "$win_build"
echo "Wine prefix ready in ${SECONDS}s ($WINEPREFIX)"
# Music off keeps the runs light.
"$QUORVANE_WINE" reg add "$settings" /v PlayMusic /t REG_SZ /d 1 /f >/dev/null 2>&1

check_monitors
saver_run 1 0 primary left
saver_run 2 1 "primary left below" below

if ((failed)); then
    echo "FAILED"
    exit 1
fi
echo "ok: three displays, a window on each; the show on the primary alone, then on every display"
