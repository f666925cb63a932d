#!/usr/bin/env bash
# Starts `Quorvane.exe /s` under Wine with music on, many times in a row, and ends each run with
# a key press the way a user does. Every run must end on its key with exit code 0 within 60s and
# leave none of the music's temporary files (bas*.tmp, mus*.tmp, mus*.tmp.mo3) behind. A run that
# is still there after 60s gets its threads' backtraces taken and a second key before it is
# killed, so a key that never arrived can be told from an end that hangs. Not part of CI.
#
#   tools/stress-runs.sh BIN_DIR [runs]      default 50 runs per pass; BIN_DIR holds
#                                            Quorvane.exe and minimal_d3d9.exe
#
# The yardstick: every round also runs minimal_d3d9.exe (tools/minimal_d3d9.cpp), a bare
# full-screen Direct3D 9 program, on the same display and ends it with the same key procedure,
# so the show's key-to-exit time is read against what Wine and the X server alone take for a
# full-screen program. The two take turns going first, so neither always starts right after the
# other's end. The show gets its key QUORVANE_STRESS_SETTLE seconds (default 3) after its music
# has started, the minimal program the same time after its window is mapped.
#
# QUORVANE_STRESS_LOAD chooses the passes, each of `runs` rounds:
#   both  (default) first with the machine as it is, then with every core kept busy
#   0     only the pass without load
#   1     only the pass under load
# The load is one busy shell loop per core (nproc) at the ordinary priority (nice 0), the same
# as the runs'. The loops end with the pass, with the script's cleanup and, should the script
# itself be killed, on their own soon after. Each pass reports how busy the cores were over it
# (from /proc/stat: the runs themselves, which draw on the CPU under Xvfb, and other users of
# the machine included) and how many cores the loops had on average. The summary gives, per
# pass and program, the runs ended on the key with code 0, the hung ones, those that left files
# and the key-to-exit median, 90th percentile, min and max, and the ratio and the difference of
# the show's median and the minimal program's.
#
# Runs on its own virtual display :95 and in its own prefix, BIN_DIR/../wineprefix-stress or
# QUORVANE_STRESS_PREFIX. Logs go to QUORVANE_STRESS_LOGS (default out/stress under the
# repository): Wine's log of each run that failed (kept only then, named PASS-PROGRAM-ROUND.log)
# and its diagnostics (hang-PASS-PROGRAM-ROUND.txt).
# WINEDEBUG defaults to +timestamp,+key: the log then shows when the key reached the window, and
# Wine's own fixme lines mark the steps of the end (the power notification is unregistered right
# after the device's release, the hidden window waits for its withdrawal before it is destroyed).
# The key goes to the X focus, which is put on the program's window first;
# QUORVANE_STRESS_FOCUS=0 leaves the focus as Wine set it (without a window manager it is
# usually PointerRoot or the root window, so the key goes to the window under the pointer).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/stress-runs.sh BIN_DIR [runs]"
usage+="   (BIN_DIR holds Quorvane.exe and minimal_d3d9.exe)"
if [[ $# -lt 1 || ! -f "$1/Quorvane.exe" || ! -f "$1/minimal_d3d9.exe" ]]; then
    echo "$usage" >&2
    exit 2
fi
bin_dir=$(cd "$1" && pwd)
runs=${2:-50}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
program="$bin_dir/Quorvane.exe"
minimal="$bin_dir/minimal_d3d9.exe"
case ${QUORVANE_STRESS_LOAD:-both} in
    both) passes=(unloaded loaded) ;;
    0) passes=(unloaded) ;;
    1) passes=(loaded) ;;
    *) echo "stress: QUORVANE_STRESS_LOAD is both, 0 or 1" >&2; exit 2 ;;
esac
prefix=${QUORVANE_STRESS_PREFIX:-$(dirname "$bin_dir")/wineprefix-stress}
logs=${QUORVANE_STRESS_LOGS:-$root/out/stress}
settle=${QUORVANE_STRESS_SETTLE:-3}
set_focus=${QUORVANE_STRESS_FOCUS:-1}
export WINEDEBUG=${WINEDEBUG:-+timestamp,+key}
key_wait=60
ready_wait=120

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
QUORVANE_TEST_DISPLAY=:95
# The display is stopped at the end only when this script started it.
own_display=1
xdpyinfo -display "$QUORVANE_TEST_DISPLAY" >/dev/null 2>&1 && own_display=0
# The Wine environment of the runs, kept for the debugger, which the runs themselves keep off.
run_overrides=${WINEDLLOVERRIDES:-}
quorvane_wine_setup "$prefix"
mkdir -p "$logs"

pid=""
load_pids=()
stop_load() {
    local busy
    for busy in "${load_pids[@]}"; do
        kill "$busy" 2>/dev/null || true
        wait "$busy" 2>/dev/null || true
    done
    load_pids=()
}
cleanup() {
    trap - EXIT INT TERM
    stop_load
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    if ((own_display)); then
        local xvfb
        for xvfb in $(pgrep -xf "Xvfb $QUORVANE_TEST_DISPLAY -screen .*" || true); do
            kill "$xvfb" 2>/dev/null || true
        done
    fi
}
trap cleanup EXIT
trap 'echo "stress: interrupted"; exit 130' INT TERM

# One busy loop per core. Each looks after every tenth of a second of its own CPU time whether
# this script is still there, so none outlives it even when the trap never runs.
start_load() {
    local core
    for ((core = 0; core < $(nproc); core++)); do
        # shellcheck disable=SC2016  # expanded by the loop's own shell
        nice -n 0 bash -c 'while kill -0 "$1" 2>/dev/null; do
                               for ((i = 0; i < 20000; i++)); do :; done
                           done' stress-load $$ &
        load_pids+=("$!")
    done
}
# How many cores the busy loops have had on average over the $1 seconds they have run.
load_cores() {
    local busy ticks=0
    for busy in "${load_pids[@]}"; do
        # utime and stime, after the command name in parentheses.
        ticks=$((ticks + $(sed 's/.*) //' "/proc/$busy/stat" | awk '{print $12 + $13}')))
    done
    awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$1" \
        'BEGIN {printf "%.2f", (s > 0 ? t / hz / s : 0)}'
}
# The machine's CPU time as "busy total" (all cores): busy is all but idle and I/O wait.
cpu_times() {
    awk '$1 == "cpu" {total = 0; for (i = 2; i <= NF; i++) total += $i
                      print total - $5 - $6, total; exit}' /proc/stat
}

key='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
"$QUORVANE_WINE" reg add "$key" /v PlayMusic /t REG_SZ /d 0 /f >/dev/null 2>&1
stored=$("$QUORVANE_WINE" reg query "$key" /v PlayMusic 2>/dev/null | tr -d '\r' |
         awk '$1 == "PlayMusic" {print $2 " " $3}')
[[ "$stored" == "REG_SZ 0" ]] || { echo "stress: PlayMusic reads '$stored', not REG_SZ 0" >&2; exit 1; }

# The folder GetTempPath gives the program, as a Unix path.
windows_temp=$("$QUORVANE_WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$("$QUORVANE_WINE" winepath -u "$windows_temp" 2>/dev/null | tr -d '\r')
temp=${temp%/}
[[ -d "$temp" ]] || { echo "stress: no temporary folder in $WINEPREFIX" >&2; exit 1; }
music_files() {
    find "$temp" -maxdepth 1 -type f \
        \( -name 'bas*.tmp' -o -name 'mus*.tmp' -o -name 'mus*.tmp.mo3' \) -printf '%f\n' | sort
}
left=$(music_files)
if [[ -n "$left" ]]; then
    echo "stress: removing leftovers of an earlier run: $(tr '\n' ' ' <<<"$left")"
    (cd "$temp" && xargs rm -f <<<"$left")
fi
echo "stress: ${#passes[@]} pass(es) (${passes[*]}) of $runs rounds of $program and $minimal" \
     "on $DISPLAY, prefix $WINEPREFIX, temp $temp, logs in $logs"

root_window=$(($(xwininfo -root | awk '/Window id:/ {print $4}')))

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }

# The windows of the program now running, by their title.
title=""
program_windows() { xdotool search --name "$title" 2>/dev/null || true; }

# Whether the running process has ended within $1 seconds; it is watched every 10 ms, so the
# key-to-exit times are not rounded up to a coarse polling step.
ends_within() {
    timeout "$1" tail --pid="$pid" -s 0.01 -f /dev/null 2>/dev/null || true
    ! kill -0 "$pid" 2>/dev/null
}

# What is known of a run that did not end on its key: the X focus and the windows, the Linux
# threads, and a backtrace of every thread of every Windows process in the prefix.
diagnose() {
    local out=$1 dir stem
    dir=$(dirname "$out")
    stem=$(basename "${out%.txt}")
    {
        echo "== X focus: $(xdotool getwindowfocus 2>&1 || true)"
        echo "== program windows: $(program_windows | tr '\n' ' ')"
        for w in $(program_windows); do
            xwininfo -id "$w" 2>/dev/null | grep -E 'Map State|geometry' || true
        done
        echo "== Linux threads of $pid"
        for task in /proc/"$pid"/task/*; do
            echo "$(basename "$task") $(cat "$task/comm" 2>/dev/null)" \
                 "state=$(awk '{print $3}' "$task/stat" 2>/dev/null)" \
                 "wchan=$(cat "$task/wchan" 2>/dev/null)"
        done
        echo "== Wine's log so far, without the keyboard set-up"
        grep -av 'X11DRV_KEYBOARD_DetectLayout\|X11DRV_InitKeyboard' "$log" | tail -n 60 || true
        # The audio library lives only as long as the run: kept for the symbols of its frames.
        local library
        library=$(find "$temp" -maxdepth 1 -type f -name 'bas*.tmp' -size +0 | head -n 1 || true)
        if [[ -n "$library" ]]; then
            cp "$library" "$dir/$stem-$(basename "$library")"
        fi
        echo "== winedbg: bt all"
        WINEDLLOVERRIDES=${run_overrides:-mscoree,mshtml=} WINEDEBUG=-all \
            timeout 120 "$QUORVANE_WINE" winedbg --command "bt all" 2>&1 </dev/null |
            symbolize "$dir" "$stem" || true
    } >"$out" 2>&1
}

# winedbg finds no symbols in the programs' own frames ("in quorvane (+0x1234)"): the programs'
# and the audio library's debug information give function and line.
addr2line=$(command -v x86_64-w64-mingw32-addr2line || true)
image_base() {
    x86_64-w64-mingw32-objdump -p "$1" 2>/dev/null | awk '$1 == "ImageBase" {print "0x" $2}'
}
frame_pattern=' in (quorvane|minimal_d3d9|bas[0-9a-fA-F]+\.tmp) \(\+0x([0-9a-fA-F]+)\)'
symbolize() {
    local dir=$1 stem=$2 line module offset file base symbol
    while IFS= read -r line; do
        if [[ -n "$addr2line" && "$line" =~ $frame_pattern ]]; then
            module=${BASH_REMATCH[1]} offset=${BASH_REMATCH[2]}
            case $module in
                quorvane) file=$program ;;
                minimal_d3d9) file=$minimal ;;
                *) file="$dir/$stem-$module" ;;
            esac
            base=$(image_base "$file")
            if [[ -f "$file" && -n "$base" ]]; then
                symbol=$("$addr2line" -f -C -e "$file" "$(printf '0x%x' $((base + 0x$offset - 1)))" |
                         paste -sd ' ')
                [[ "$symbol" == "?? ??:0" ]] || line+="  <- $symbol"
            fi
        fi
        printf '%s\n' "$line"
    done
}

# Per pass and program ("loaded show"): runs ended on the key with code 0, hung, left files,
# and the key-to-exit times of the runs that ended, one a line.
declare -A ended_ok=() hung=() left_files=() times=()
failed=0

# One run of `kind` (show or minimal) in round `round` of `pass`: start it, wait until it draws,
# press the key, time its end and check what it left.
run_once() {
    local pass=$1 kind=$2 round=$3 id="$1 $2"
    local started ready load_note problem="" still=0 code took second_key="" first_key_lines=""
    local focus focus_note first windows key_sent line
    log="$logs/$pass-$kind-$round.log"
    if [[ "$kind" == show ]]; then
        title='^Quorvane Screensaver$'
        "$QUORVANE_WINE" "$program" /s >"$log" 2>&1 &
    else
        title='^Minimal Direct3D 9$'
        "$QUORVANE_WINE" "$minimal" >"$log" 2>&1 &
    fi
    pid=$!
    started=$(now)
    ready=0
    # The show's music starts once the scene is loaded, just before the first frame; the minimal
    # program draws from the moment its window is mapped.
    for _ in $(seq 1 $((ready_wait * 5))); do
        kill -0 "$pid" 2>/dev/null || break
        if [[ "$kind" == show ]]; then
            [[ "$(music_files)" == *.mo3* ]] && ready=1
        else
            xdotool search --onlyvisible --name "$title" >/dev/null 2>&1 && ready=1
        fi
        ((ready)) && break
        sleep 0.2
    done
    if [[ "$kind" == show ]]; then
        load_note="music after $(elapsed "$started" "$(now)")s"
        if ((!ready)); then
            kill -0 "$pid" 2>/dev/null && problem="no music within ${ready_wait}s" ||
                problem="ended before its music"
        fi
    else
        load_note="window after $(elapsed "$started" "$(now)")s"
        if ((!ready)); then
            kill -0 "$pid" 2>/dev/null && problem="no window within ${ready_wait}s" ||
                problem="ended before its window was mapped"
        fi
    fi
    sleep "$settle"
    windows=$(program_windows)
    # The key goes to the X focus, which should be the program's window. Without a window
    # manager it often is PointerRoot or the root window: the key then goes to the window under
    # the pointer, whichever client it belongs to; with no focus at all it is lost.
    focus=$(xdotool getwindowfocus -f 2>/dev/null || echo unknown)
    if grep -qx "$focus" <<<"$windows"; then
        focus_note="focus on its window"
    else
        case $focus in
            0) focus_note="focus was none" ;;
            1) focus_note="focus was PointerRoot" ;;
            "$root_window") focus_note="focus was the root window" ;;
            *) focus_note="focus was window $focus" ;;
        esac
        first=$(head -n 1 <<<"$windows")
        if ((set_focus)) && [[ -n "$first" ]]; then
            timeout 5 xdotool windowfocus --sync "$first" 2>/dev/null || true
            focus=$(xdotool getwindowfocus -f 2>/dev/null || echo unknown)
            grep -qx "$focus" <<<"$windows" && focus_note+=", set" || focus_note+=", not settable"
        fi
    fi
    key_sent=$(now)
    xdotool key --clearmodifiers Return 2>/dev/null || true
    ends_within "$key_wait" || true
    took=$(elapsed "$key_sent" "$(now)")
    if kill -0 "$pid" 2>/dev/null; then
        still=1
        hung[$id]=$((${hung[$id]:-0} + 1))
        took=">$key_wait"
        diagnose "$logs/hang-$pass-$kind-$round.txt"
        first_key_lines=$(wc -l <"$log")
        # A second key that ends the run says the first never reached the window.
        xdotool key --clearmodifiers Return 2>/dev/null || true
        if ends_within 10; then
            second_key=", a second key ended it"
        else
            second_key=", a second key did not end it either; killed"
            kill -9 "$pid" 2>/dev/null || true
        fi
        problem+="${problem:+; }still running ${key_wait}s after its key$second_key"
        problem+=" (see $logs/hang-$pass-$kind-$round.txt)"
    else
        times[$id]+="$took"$'\n'
    fi
    wait "$pid" 2>/dev/null && code=0 || code=$?
    pid=""
    if [[ "$kind" == show ]]; then
        left=$(music_files)
        if [[ -n "$left" ]]; then
            left_files[$id]=$((${left_files[$id]:-0} + 1))
            problem+="${problem:+; }left $(tr '\n' ' ' <<<"$left")"
            (cd "$temp" && xargs rm -f <<<"$left")
        fi
    fi
    if ((!still && code == 0 && ready)); then
        ended_ok[$id]=$((${ended_ok[$id]:-0} + 1))
    elif ((!still)); then
        problem+="${problem:+; }exit code $code"
    fi
    # After a kill the prefix's other processes may be left in a bad state: start afresh.
    if ((still)); then
        "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    line="$pass round $round, $kind: code $code, $load_note, $focus_note, key to exit ${took}s"
    # Wine's log up to the first key only; a second key may follow it.
    if awk -v n="${first_key_lines:-0}" '(n == 0 || NR <= n) && /X11DRV_send_keyboard_input.*vkey=000d/ {
               found = 1} END {exit !found}' "$log"; then
        line+=", key reached the window"
    elif grep -q 'trace:key' "$log"; then
        line+=", key never reached the window"
        problem+="${problem:+; }no KeyPress in Wine's log"
    fi
    if [[ -n "$problem" ]]; then
        failed=$((failed + 1))
        echo "$line: FAIL: $problem"
    else
        echo "$line"
        rm -f "$log"
    fi
}

# "count median p90 min max" of the times on standard input (p90 by nearest rank).
time_figures() {
    sort -n | awk 'NF {t[++n] = $1}
        END {if (!n) exit
             m = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
             r = int(0.9 * n); if (r < 0.9 * n) r++
             printf "%d %.2f %.2f %.2f %.2f\n", n, m, t[r], t[1], t[n]}'
}

declare -A pass_note=()
for pass in "${passes[@]}"; do
    [[ "$pass" == loaded ]] && start_load
    read -r busy_before total_before < <(cpu_times)
    pass_started=$(now)
    echo "stress: $pass pass${load_pids[*]:+, ${#load_pids[@]} busy loops}"
    for ((round = 1; round <= runs; round++)); do
        # Odd rounds start with the show, even rounds with the minimal program.
        if ((round % 2)); then
            run_once "$pass" show "$round"
            run_once "$pass" minimal "$round"
        else
            run_once "$pass" minimal "$round"
            run_once "$pass" show "$round"
        fi
    done
    read -r busy_after total_after < <(cpu_times)
    wall=$(elapsed "$pass_started" "$(now)")
    note="${wall}s, cores "
    note+=$(awk -v b=$((busy_after - busy_before)) -v t=$((total_after - total_before)) \
                'BEGIN {printf "%.0f%%", t ? 100 * b / t : 0}')
    note+=" busy (the runs included)"
    if ((${#load_pids[@]})); then
        note+=", the busy loops had $(load_cores "$wall") cores on average"
        stop_load
    fi
    pass_note[$pass]=$note
done

echo "stress: summary, $runs rounds per pass"
for pass in "${passes[@]}"; do
    echo "  $pass pass (${pass_note[$pass]}):"
    medians=()
    for kind in show minimal; do
        id="$pass $kind"
        line=$(printf '    %-8s %d of %d ended on the key with code 0, %d hung' "$kind:" \
                      "${ended_ok[$id]:-0}" "$runs" "${hung[$id]:-0}")
        [[ "$kind" == show ]] && line+=", ${left_files[$id]:-0} left files"
        figures=$(printf '%s' "${times[$id]:-}" | time_figures)
        if [[ -n "$figures" ]]; then
            read -r count median p90 fastest slowest <<<"$figures"
            line+="; key to exit over $count: median ${median}s, 90th ${p90}s,"
            line+=" min ${fastest}s, max ${slowest}s"
            medians+=("$median")
        fi
        echo "$line"
    done
    if ((${#medians[@]} == 2)); then
        awk -v s="${medians[0]}" -v m="${medians[1]}" \
            'BEGIN {printf "    show / minimal median: %s; show - minimal median: %+.2fs\n",
                           (m > 0 ? sprintf("%.2f", s / m) : "-"), s - m}'
    fi
done
((failed == 0))
