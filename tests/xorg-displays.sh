# The three-display desktop the end-to-end check and the display benchmark run on: one Xorg screen
# (dummy video driver, RandR on) cut into a 1280 x 720 primary, a 1024 x 768 display on its left
# and an 800 x 600 one below it, which Wine lists as three monitors, the primary at (0, 0).
# Sourced; the caller sets `display` (":N"), `number` (N), `config` (the file to write, whose
# name identifies the caller's own server) and `out` (a folder for the server's logs), and calls
# write_xorg_config, then start_xorg, which sets `xorg_pid`, then prepare_displays_prefix for
# Wine; stop_xorg on the way out ends the server and the prefix's Wine server.
# Needs xserver-xorg-core, xserver-xorg-video-dummy, x11-xserver-utils and x11-utils.

# The layout: each display's output of the dummy driver, its mode and its place on the X screen.
displays=(primary left below)
declare -A output=([primary]=DUMMY0 [left]=DUMMY1 [below]=DUMMY2)
declare -A mode=([primary]=1280x720 [left]=1024x768 [below]=800x600)
declare -A x_position=([primary]="1024 0" [left]="0 0" [below]="1024 720")
declare -A modeline=(
    [1280x720]="74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync"
    [1024x768]="65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync"
    [800x600]="40.00 800 840 968 1056 600 601 605 628 +hsync +vsync"
)
# Derived from it: the X screen that holds them all, each display's rectangle on that screen
# (an ImageMagick geometry) and on the Windows desktop, whose origin is the primary's top left.
declare -A x_rect desktop_rect
screen_width=0
screen_height=0
read -r primary_x primary_y <<<"${x_position[primary]}"
for name in "${displays[@]}"; do
    read -r x y <<<"${x_position[$name]}"
    width=${mode[$name]%x*}
    height=${mode[$name]#*x}
    x_rect[$name]="${width}x${height}+$x+$y"
    screen_width=$((x + width > screen_width ? x + width : screen_width))
    screen_height=$((y + height > screen_height ? y + height : screen_height))
    x=$((x - primary_x))
    y=$((y - primary_y))
    desktop_rect[$name]="$x $y $((x + width)) $((y + height))"
done

# The Xorg configuration of the layout: one screen as large as the layout, and one Monitor section
# per display that switches its output on and places it ("monitor-DUMMYn" ties the two). The dummy
# driver has outputs DUMMY0..DUMMY15, of which only DUMMY0 is connected unless told otherwise.
write_xorg_config() {
    local name
    {
        cat <<EOF
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection

Section "Monitor"
    Identifier "screen"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EOF
        for name in "${displays[@]}"; do
            echo "    Modeline \"${mode[$name]}\" ${modeline[${mode[$name]}]}"
        done
        echo "EndSection"
        for name in "${displays[@]}"; do
            cat <<EOF

Section "Monitor"
    Identifier "$name"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Option "Enable" "true"
    Option "PreferredMode" "${mode[$name]}"
    Option "Position" "${x_position[$name]}"
EOF
            [[ "$name" == primary ]] && echo '    Option "Primary" "true"'
            echo "EndSection"
        done
        cat <<EOF

Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EOF
        for name in "${displays[@]}"; do
            echo "    Option \"monitor-${output[$name]}\" \"$name\""
        done
        cat <<EOF
EndSection

Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "screen"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes $(for name in "${displays[@]}"; do printf '"%s" ' "${mode[$name]}"; done)
        Virtual $screen_width $screen_height
    EndSubSection
EndSection
EOF
    } >"$config"
}

# Our own server, never one that happens to answer: wine-env.sh would reuse any display and make a
# one-screen Xvfb when none answers. A server left behind by an earlier run of this check that was
# killed is recognised by its command line (its configuration has this check's file name) and
# replaced.
start_xorg() {
    local old command
    if xdpyinfo -display "$display" >/dev/null 2>&1; then
        old=$(head -c 20 "/tmp/.X${number}-lock" 2>/dev/null | tr -dc 0-9 || true)
        command=$(tr '\0' ' ' <"/proc/$old/cmdline" 2>/dev/null || true)
        if [[ -n "$old" && "$command" == *"Xorg $display -config "*"/${config##*/} "* ]]; then
            echo "replacing the Xorg an earlier run left on $display (pid $old)"
            kill "$old"
            for _ in $(seq 1 50); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
        else
            echo "display $display is in use by another program; this check needs it for itself"
            exit 1
        fi
    fi
    rm -f "/tmp/.X${number}-lock" "/tmp/.X11-unix/X${number}"
    Xorg "$display" -config "$config" -noreset -nolisten tcp -logfile "$out/xorg.log" \
        >"$out/xorg.out" 2>&1 </dev/null &
    xorg_pid=$!
    for _ in $(seq 1 100); do
        xdpyinfo -display "$display" >/dev/null 2>&1 && break
        kill -0 "$xorg_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! xdpyinfo -display "$display" >/dev/null 2>&1; then
        echo "Xorg did not start:"
        tail -n 20 "$out/xorg.out" "$out/xorg.log" 2>/dev/null
        exit 1
    fi
    # The layout as X has it; a dummy driver that ignored the Monitor sections would show one
    # output here, and Wine one display.
    xrandr -display "$display" --listmonitors | sed 's/^/  /'
    if ! xrandr -display "$display" --listmonitors | grep -qx "Monitors: ${#displays[@]}"; then
        echo "Xorg did not switch on the ${#displays[@]} outputs; its log:"
        grep -E '\((EE|WW)\)|DUMMY' "$out/xorg.log" | tail -n 20
        exit 1
    fi
}

# Wine keeps what it learnt about the displays in the prefix, so a prefix made on another layout
# would describe the wrong displays. The prefix WIN_BUILD/wineprefix-displays is kept between
# runs (by the displays check and the benchmark alike) only while it was made for exactly this
# configuration; making one costs about 15 s. Needs tests/wine-env.sh sourced.
prepare_displays_prefix() {
    local prefix="$1/wineprefix-displays" layout
    layout=$(sha1sum <"$config" | cut -d' ' -f1)
    if [[ "$(cat "$prefix/.quorvane-displays" 2>/dev/null)" != "$layout" ]]; then
        rm -rf "$prefix" "$prefix-home"
    fi
    quorvane_wine_setup "$prefix"
    echo "$layout" >"$prefix/.quorvane-displays"
}

# Ends the prefix's Wine server and the X server, whichever were started; safe to call twice.
stop_xorg() {
    if [[ -n "${WINEPREFIX:-}" ]]; then
        "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    if [[ -n "${xorg_pid:-}" ]]; then
        kill "$xorg_pid" 2>/dev/null || true
        wait "$xorg_pid" 2>/dev/null || true
        xorg_pid=
    fi
}
