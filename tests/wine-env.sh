# Shared by the Wine runner and the end-to-end checks: where Wine is, the private display and
# the private prefix. Source it; it defines functions and variables only.

QUORVANE_WINE=${QUORVANE_WINE:-/usr/lib/wine/wine64}
QUORVANE_WINESERVER=${QUORVANE_WINESERVER:-/usr/lib/wine/wineserver}
# The tests' own virtual display; a fixed number so every test of a run shares it.
QUORVANE_TEST_DISPLAY=${QUORVANE_TEST_DISPLAY:-:91}
QUORVANE_SCREEN=${QUORVANE_SCREEN:-1280x720x24}

# The build tree that holds a program: the nearest folder above it with a CMakeCache.txt.
quorvane_default_prefix() {
    local dir
    dir=$(cd "$(dirname "$1")" && pwd)
    while [[ "$dir" != "/" && ! -f "$dir/CMakeCache.txt" ]]; do
        dir=$(dirname "$dir")
    done
    if [[ "$dir" == "/" ]]; then
        dir=$(pwd)
    fi
    echo "$dir/wineprefix"
}

# Starts the virtual display unless it answers already.
quorvane_display_up() {
    local display=$1 number=${1#:}
    if xdpyinfo -display "$display" >/dev/null 2>&1; then
        return 0
    fi
    (
        flock 9
        if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
            rm -f "/tmp/.X${number}-lock" "/tmp/.X11-unix/X${number}"
            setsid Xvfb "$display" -screen 0 "$QUORVANE_SCREEN" -nolisten tcp -noreset \
                >/dev/null 2>&1 < /dev/null &
            for _ in $(seq 1 100); do
                xdpyinfo -display "$display" >/dev/null 2>&1 && break
                sleep 0.1
            done
        fi
    ) 9>"/tmp/quorvane-xvfb-${number}.lock"
    xdpyinfo -display "$display" >/dev/null 2>&1
}

# Without a sound card Wine offers no waveOut device at all. There, Wine gets a home folder of
# its own beside the prefix whose ALSA default device discards everything: the programs then find
# one output whose volume can be read and set, and the user's own ALSA setup is never touched.
# With a sound card nothing changes, so a show run on a real display is heard.
quorvane_null_audio() {
    local prefix=$1
    if [[ -e /proc/asound/cards ]] && grep -q '^ *[0-9]' /proc/asound/cards; then
        return 0
    fi
    export HOME="$prefix-home"
    mkdir -p "$HOME"
    if [[ ! -f "$HOME/.asoundrc" ]]; then
        echo 'pcm.!default { type null }' >"$HOME/.asoundrc.$$"
        mv -f "$HOME/.asoundrc.$$" "$HOME/.asoundrc"
    fi
}

# Exports the Wine environment for `prefix` and makes the prefix once.
quorvane_wine_setup() {
    local prefix=$1
    export WINEPREFIX=$prefix
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEARCH=win64
    export DISPLAY=$QUORVANE_TEST_DISPLAY
    # No Mono or Gecko prompts, and no debugger: a program that crashes ends at once with a
    # failure instead of waiting in winedbg.
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}
    quorvane_display_up "$DISPLAY" || { echo "wine-env: no virtual display" >&2; return 1; }
    quorvane_null_audio "$prefix"
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [[ ! -f "$prefix/.quorvane-ready" ]]; then
            "$QUORVANE_WINE" wineboot -i >/dev/null 2>&1 < /dev/null
            "$QUORVANE_WINESERVER" -w
            touch "$prefix/.quorvane-ready"
        fi
    ) 9>"$prefix.lock"
}

# Presses Return on the running show's window. Without a window manager the X focus may be on
# the root window or follow the pointer, so the key would go elsewhere: the saver's window gets
# the focus first.
quorvane_key_to_show() {
    local window
    window=$(xdotool search --name '^Quorvane Screensaver$' 2>/dev/null | head -n 1 || true)
    if [[ -n "$window" ]]; then
        timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
    fi
    xdotool key --clearmodifiers Return 2>/dev/null || true
}
