#!/usr/bin/env bash
# The music of a saver run, end to end, with the real program under Wine:
#  - "PlayMusic" 0: while `Quorvane.exe /s` runs, the prefix's temporary folder holds one
#    "bas*.tmp" (the audio library) and one "mus*.tmp.mo3" (the music, ".mo3" appended to the
#    unique name the system made), sound reaches the output (ALSA is pointed at a capture file
#    for this run) at the stored "Volume" (0 is silence), and after a key ends the run with exit
#    code 0 no "bas*" or "mus*" file is left;
#  - "PlayMusic" 1: no such file appears and the output is never opened;
#  - the session's end (WM_QUERYENDSESSION, then WM_ENDSESSION, sent as Windows does before an
#    update restart): by the time the show has answered, its files are gone; then the run ends
#    by itself with exit code 0.
#
#   tests/e2e/music_files.sh WIN_BUILD
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "$1" && pwd)
program="$win_build/bin/Quorvane.exe"
probe="$win_build/bin/display_probe.exe"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
QUORVANE_TEST_DISPLAY=:92
quorvane_wine_setup "$win_build/wineprefix-run"

key='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
set_setting() {
    "$QUORVANE_WINE" reg add "$key" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
}

# The folder GetTempPath gives the program, as a Unix path.
windows_temp=$("$QUORVANE_WINE" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$("$QUORVANE_WINE" winepath -u "$windows_temp" 2>/dev/null | tr -d '\r')
temp=${temp%/}
[[ -d "$temp" ]] || { echo "no temporary folder in $WINEPREFIX"; exit 1; }
music_files() { find "$temp" -maxdepth 1 -type f \( -name 'bas*' -o -name 'mus*' \) -printf '%f\n' | sort; }
# Leftovers of an earlier run that was killed would confuse the counts.
find "$temp" -maxdepth 1 -type f \( -name 'bas*.tmp' -o -name 'mus*.tmp' -o -name 'mus*.tmp.mo3' \) -delete

# Starts the saver run with ALSA's default device writing into $out/capture.raw.
start_run() {
    local home="$out/home"
    rm -rf "$home" "$out/capture.raw"
    mkdir -p "$home"
    printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' \
        "$out/capture.raw" >"$home/.asoundrc"
    # The font and shader caches stay where they were, so this home costs no rebuild of them.
    HOME="$home" XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}" \
        "$QUORVANE_WINE" "$program" /s >"$out/wine.log" 2>&1 &
    pid=$!
}

# Waits up to 15 s for the run to end after what should end it ($1, for the message); true when
# it ended with exit code 0. A run that goes on is stopped.
wait_for_end() {
    local code
    for _ in $(seq 1 75); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not end on $1"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return 1
    fi
    wait "$pid" && code=0 || code=$?
    echo "the program ended with exit code $code"
    [[ $code -eq 0 ]]
}

# A key press on the show's window, as a user ends the run; then its exit code.
end_run() {
    kill -0 "$pid" 2>/dev/null && quorvane_key_to_show
    wait_for_end "a key press"
}

# Bytes of the capture that are not zero: sound, whatever sample format Wine chose.
loud_bytes() {
    [[ -f "$out/capture.raw" ]] || { echo 0; return; }
    tr -d '\000' <"$out/capture.raw" | wc -c
}

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A saver run with music at `volume`: checks the files during and after it, and leaves the
# non-zero bytes the output received in $loud.
run_with_music() {
    local volume=$1 started libraries musics
    echo "== PlayMusic 0, Volume $volume"
    set_setting PlayMusic 0
    set_setting Volume "$volume"
    start_run
    started=$SECONDS
    files=""
    for _ in $(seq 1 120); do
        files=$(music_files)
        grep -q '\.mo3$' <<<"$files" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    seconds_to_music=$((SECONDS - started))
    sleep 3  # some seconds of music
    files=$(music_files)
    echo "temporary files during the run (after ${seconds_to_music}s):"
    sed 's/^/  /' <<<"$files"
    libraries=$(grep -cE '^bas[0-9A-Fa-f]+\.tmp$' <<<"$files" || true)
    musics=$(grep -E '^mus[0-9A-Fa-f]+\.tmp\.mo3$' <<<"$files" || true)
    [[ $libraries -eq 1 ]] || fail "expected one bas*.tmp, found $libraries"
    [[ $(grep -c . <<<"$musics") -eq 1 ]] || fail "expected one mus*.tmp.mo3"
    if [[ -n "$musics" ]]; then
        grep -qx "${musics%.mo3}" <<<"$files" || fail "the unique name ${musics%.mo3} is not reserved"
    fi
    loud=$(loud_bytes)
    echo "non-zero bytes written to the audio output: $loud"
    end_run || fail "the run did not end cleanly"
    local left
    left=$(music_files)
    [[ -z "$left" ]] || fail "left in the temporary folder: $left"
}

run_with_music 30
[[ $loud -gt 10000 ]] || fail "no sound reached the output"
# The stored volume is the output's volume during the run: 0 mutes it.
run_with_music 0
[[ $loud -lt 1000 ]] || fail "sound at volume 0"

echo "== PlayMusic 1"
set_setting PlayMusic 1
start_run
# As long as the first run needed to start its music, and a margin.
for _ in $(seq 1 $((2 * (seconds_to_music + 5)))); do
    files=$(music_files)
    [[ -z "$files" ]] || break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
[[ -z "$files" ]] || fail "temporary files without music: $files"
[[ ! -s "$out/capture.raw" ]] || fail "the audio output was opened without music"
end_run || fail "the run did not end cleanly"
[[ -z "$(music_files)" ]] || fail "left in the temporary folder: $(music_files)"

echo "== the session ends during a run with music"
set_setting PlayMusic 0
set_setting Volume 30
start_run
for _ in $(seq 1 120); do
    grep -q '\.mo3$' <<<"$(music_files)" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
grep -q '\.mo3$' <<<"$(music_files)" || fail "the music did not start"
answer=$("$QUORVANE_WINE" "$probe" endsession 2>/dev/null | tr -d '\r' || true)
echo "  $answer"
grep -q '^session end answered' <<<"$answer" || fail "the show did not answer the session's end"
# Once WM_ENDSESSION is answered the session may end at any moment: nothing may be left by then.
left=$(music_files)
[[ -z "$left" ]] || fail "left in the temporary folder when the session's end was answered: $left"
wait_for_end "the session's end" || fail "the run did not end cleanly after the session's end"
[[ -z "$(music_files)" ]] || fail "left in the temporary folder: $(music_files)"

set_setting PlayMusic 0
set_setting Volume 50

"$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
if [[ $failed -ne 0 ]]; then
    exit 1
fi
echo "ok: the music's files come and go with the run, only when music plays, and go before the session ends"
