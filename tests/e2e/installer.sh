#!/usr/bin/env bash
# The Windows installer, end to end, in a fresh private Wine prefix:
#  1. tools/release.sh builds the bundle from the tree's programs, signed with a code-signing
#     certificate made for this check: every program, the audio library inside the main program
#     and the installer verify against that certificate, one altered byte fails the
#     verification, and SHA256SUMS covers the signed files.
#  2. A silent install puts both programs, byte for byte, into the system directory, registers
#     the uninstaller and makes Quorvane the current screen saver.
#  3. The chosen saver started the way Windows starts one (its path from SCRNSAVE.EXE, "/s")
#     starts the installed main program: its full-screen window appears, a key ends it, and no
#     Quorvane process is left.
#  4. A silent uninstall removes exactly what the install added: the system directory matches
#     its snapshot from before, the uninstall entry is gone, the screen-saver values are as they
#     were, and a Quorvane setting written meanwhile is kept.
#  5. The switches, against a user who had another saver chosen: /NOSETSAVER leaves that choice
#     alone and uninstalling keeps it; /REMOVESETTINGS deletes the settings; a default install
#     over it is undone back to that saver and its "active" flag.
#  6. The user at the screen (installer/screen_user.nsh), with test builds of the installer, since
#     under Wine the installer's account is always that user: one that reaches the user's values
#     through HKEY_USERS\<SID> (found from the session, as for an administrator who elevated it
#     for someone else) chooses and restores the saver there, install and uninstall alike; one
#     that finds nobody changes no saver and deletes no settings.
#  7. Without a key the release is built unsigned and says so.
#
#   tests/e2e/installer.sh WIN_BUILD
#
# Uses its own virtual display (QUORVANE_INSTALLER_DISPLAY, default :95) so windows of other
# checks never answer its window search.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=$(cd "$1" && pwd)
work=$(mktemp -d)
prefix=$work/wineprefix
release=$work/release
started_display=""

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"
export QUORVANE_TEST_DISPLAY=${QUORVANE_INSTALLER_DISPLAY:-:95}
number=${QUORVANE_TEST_DISPLAY#:}
xdpyinfo -display "$QUORVANE_TEST_DISPLAY" >/dev/null 2>&1 || started_display=1

cleanup() {
    "$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
    # Stop the display only if this check started it: by the process id Xvfb wrote in its lock.
    if [[ -n "$started_display" && -f "/tmp/.X${number}-lock" ]]; then
        kill "$(tr -d ' ' <"/tmp/.X${number}-lock")" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* (${SECONDS}s)"; }

wine() { "$QUORVANE_WINE" "$@"; }
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
DESKTOP_KEY='HKCU\Control Panel\Desktop'
SETTINGS_KEY='HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Settings'
system32=$prefix/drive_c/windows/system32
instdir=$prefix/drive_c/Program\ Files/Quorvane

# Every value directly under a key as "name<TAB>type<TAB>data" lines, sorted; empty when the key
# is missing. One `reg` run per key: each costs a Wine process start.
reg_values() {
    wine reg query "$1" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^    (.+)    (REG_[A-Z_]+)    (.*)$/\1\t\2\t\3/p; s/^    (.+)    (REG_[A-Z_]+)$/\1\t\2\t/p' |
        sort || true
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
# The data of value $2 in a reg_values listing $1, or status 1 when it is not there.
value_in() { awk -F '\t' -v name="$2" 'tolower($1) == tolower(name) { print $3; found = 1 } END { exit !found }' <<<"$1"; }
reg_value() { value_in "$(reg_values "$1")" "$2"; }
# Checks value $2 of listing $1 against $3; Windows compares such paths case-insensitively.
expect_value() {
    local got
    got=$(value_in "$1" "$2") || fail "no value $2 in:
$1"
    [[ "${got,,}" == "${3,,}" ]] || fail "$2 is '$got', expected '$3'"
}

# Every file of the system directory with its hash.
snapshot_system32() { (cd "$system32" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# "pid command line" of this prefix's processes that run a Quorvane program.
quorvane_processes() {
    local pid
    for pid in $(pgrep -f 'Quorvane\.(exe|scr)' || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix"; then
            echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
        fi
    done
}

# The installer install_silently runs.
setup=$release/QuorvaneSetup.exe
install_silently() {
    wine "$setup" /S "$@" || fail "the installer exited with $?"
    [[ -f "$instdir/uninstall.exe" ]] || fail "no uninstaller after installing"
}

# The uninstaller copies itself to the temporary folder, starts the copy and returns at once;
# the copy is done when the prefix has no process left.
uninstall_silently() {
    local command
    command=$(reg_value "$UNINSTALL_KEY" QuietUninstallString) || fail "no QuietUninstallString"
    [[ "$command" =~ ^\"(.+)\"\ /S$ ]] || fail "QuietUninstallString is '$command'"
    wine "${BASH_REMATCH[1]}" /S "$@" || fail "the uninstaller exited with $?"
    timeout 60 "$QUORVANE_WINESERVER" -w || fail "the uninstaller did not end within 60s"
    # On a busy machine the copy can still be at work when the server wait returns; its last act
    # is removing the uninstall entry, which a following install must not see undone.
    for _ in $(seq 1 60); do
        key_exists "$UNINSTALL_KEY" || return 0
        sleep 0.5
    done
}

step "building the release bundle, signed"
version=$(sed -nE 's/^project\(Quorvane VERSION ([0-9.]+)[ )].*/\1/p' "$root/CMakeLists.txt")
identity() { sed -nE "s/^#define QUORVANE_$1 \"(.*)\"$/\1/p" "$root/resources/identity.h"; }
company=$(identity COMPANY) product=$(identity PRODUCT) copyright=$(identity COPYRIGHT)
# One time stamp for the release's programs and the copies compared with them below.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)}
# A throw-away code-signing certificate in the company's name, and its key in a PKCS#12 file.
keys=$work/keys
mkdir -p "$keys"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$keys/key.pem" -out "$keys/cert.pem" \
    -subj "/CN=$company/O=$company" -addext "extendedKeyUsage=codeSigning" \
    -addext "keyUsage=digitalSignature" 2>/dev/null
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/key.p12" \
    -passout pass:throw-away
QUORVANE_SIGN_PKCS12=$keys/key.p12 QUORVANE_SIGN_PASSWORD=throw-away \
    QUORVANE_RELEASE_COMPRESSOR=zlib "$root/tools/release.sh" "$win_build" "$release"
(cd "$release" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the bundle"
verifies() { osslsigncode verify -CAfile "$keys/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
for file in Quorvane.exe Quorvane.scr QuorvaneSetup.exe; do
    verifies "$release/$file" || { cat "$work/verify.log"; fail "$file does not verify"; }
done
embedded=$win_build/embed/QuorvaneAudio.dll
verifies "$embedded" || { cat "$work/verify.log"; fail "the embedded audio library does not verify"; }
python3 - "$release/Quorvane.exe" "$embedded" <<'PY' || fail "Quorvane.exe does not carry the signed audio library"
import sys
sys.exit(0 if open(sys.argv[2], 'rb').read() in open(sys.argv[1], 'rb').read() else 1)
PY
cp "$release/Quorvane.scr" "$work/altered.scr"
printf '\x5a' | dd of="$work/altered.scr" bs=1 seek=$(( $(stat -c %s "$work/altered.scr") / 3 )) \
    conv=notrunc status=none
cmp -s "$work/altered.scr" "$release/Quorvane.scr" && fail "the altered copy is unchanged"
verifies "$work/altered.scr" && fail "a program with one altered byte still verifies"
# The bundle's programs are the built ones without debug information, plus their signatures.
same_program() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
def body(path):
    data = bytearray(open(path, 'rb').read())
    checksum = struct.unpack_from('<I', data, 0x3C)[0] + 88  # signing changes the PE checksum
    data[checksum:checksum + 4] = b'\0\0\0\0'
    return bytes(data).rstrip(b'\0')  # and pads the end to eight bytes
sys.exit(0 if body(sys.argv[1]) == body(sys.argv[2]) else 1)
PY
}
for program in Quorvane.exe Quorvane.scr; do
    x86_64-w64-mingw32-strip --strip-debug -o "$work/$program" "$win_build/bin/$program"
    osslsigncode remove-signature -in "$release/$program" -out "$work/unsigned-$program" \
        >/dev/null 2>&1 || fail "no signature to remove from $program"
    same_program "$work/$program" "$work/unsigned-$program" || fail "$program in the bundle differs"
done

step "making a fresh Wine prefix"
quorvane_wine_setup "$prefix"
desktop_before=$(reg_values "$DESKTOP_KEY")
system32_before=$(snapshot_system32)
key_exists "$UNINSTALL_KEY" && fail "a fresh prefix already has the uninstall entry"

step "silent install"
install_silently
for program in Quorvane.exe Quorvane.scr; do
    cmp -s "$release/$program" "$system32/$program" ||
        fail "$program in the system directory is missing or differs from the bundle's"
done
verifies "$instdir/uninstall.exe" ||
    { cat "$work/verify.log"; fail "the uninstaller the install wrote does not verify"; }
entry=$(reg_values "$UNINSTALL_KEY")
expect_value "$entry" DisplayName Quorvane
expect_value "$entry" DisplayVersion "$version"
expect_value "$entry" Publisher "$company"
expect_value "$entry" DisplayIcon 'C:\windows\system32\Quorvane.scr,0'
expect_value "$entry" UninstallString '"C:\Program Files\Quorvane\uninstall.exe"'
expect_value "$entry" QuietUninstallString '"C:\Program Files\Quorvane\uninstall.exe" /S'
expect_value "$entry" InstallLocation 'C:\Program Files\Quorvane'
expect_value "$entry" NoModify 0x1
expect_value "$entry" NoRepair 0x1
size=$(value_in "$entry" EstimatedSize) || fail "no EstimatedSize"
programs_kib=$(( ($(stat -c %s "$system32/Quorvane.exe") + $(stat -c %s "$system32/Quorvane.scr")) / 1024 ))
(( size >= programs_kib && size <= programs_kib + 64 )) ||
    fail "EstimatedSize is $((size)) KiB, the programs take $programs_kib KiB"
desktop=$(reg_values "$DESKTOP_KEY")
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\Quorvane.scr'
expect_value "$desktop" ScreenSaveActive 1

step "the chosen screen saver starts the installed main program"
saver=$(value_in "$desktop" SCRNSAVE.EXE)
(cd "$system32" && exec "$QUORVANE_WINE" "$saver" /s) &
saver_pid=$!
window=""
for _ in $(seq 1 60); do
    window=$(xdotool search --name '^Quorvane Screensaver$' 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$saver_pid" 2>/dev/null || fail "the screen saver ended before any window appeared"
    sleep 0.5
done
[[ -n "$window" ]] || fail "no 'Quorvane Screensaver' window within 30s"
# Wine names a window's X class after its program: the main program's, not the stub's.
xprop -id "$window" WM_CLASS | grep -q '"quorvane.exe"' ||
    fail "the window belongs to $(xprop -id "$window" WM_CLASS)"
running=$(quorvane_processes)
echo "$running"
grep -qiF 'C:\windows\system32\Quorvane.exe /s' <<<"$running" ||
    fail "the installed main program is not running with /s"
# A key ends the run; the first keys may come while the show is still loading.
for _ in $(seq 1 10); do
    quorvane_key_to_show
    for _ in $(seq 1 10); do
        kill -0 "$saver_pid" 2>/dev/null || break 2
        sleep 0.2
    done
done
kill -0 "$saver_pid" 2>/dev/null && fail "a key did not end the screen saver"
wait "$saver_pid" || fail "the screen saver exited with $?"
left=$(quorvane_processes)
[[ -z "$left" ]] || fail "Quorvane processes left after the run: $left"

step "silent uninstall keeps the settings"
wine reg add "$SETTINGS_KEY" /v Volume /t REG_SZ /d 37 /f >/dev/null
uninstall_silently
for program in Quorvane.exe Quorvane.scr; do
    [[ ! -e "$system32/$program" ]] || fail "$program is still in the system directory"
done
[[ ! -e "$instdir" ]] || fail "the uninstaller's folder is still there"
key_exists "$UNINSTALL_KEY" && fail "the uninstall entry is still there"
[[ "$(reg_values "$DESKTOP_KEY")" == "$desktop_before" ]] ||
    fail "the desktop values differ from before the install:
$(diff <(echo "$desktop_before") <(reg_values "$DESKTOP_KEY") || true)"
expect_value "$(reg_values "$SETTINGS_KEY")" Volume 37
[[ "$(snapshot_system32)" == "$system32_before" ]] ||
    fail "the system directory differs from before the install:
$(diff <(echo "$system32_before") <(snapshot_system32) || true)"

# A user who had chosen another saver, switched off.
wine reg add "$DESKTOP_KEY" /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\other.scr' /f >/dev/null
wine reg add "$DESKTOP_KEY" /v ScreenSaveActive /t REG_SZ /d 0 /f >/dev/null

# Checks the screen-saver values of the desktop key: saver path, then the "active" flag.
expect_saver() {
    local desktop
    desktop=$(reg_values "$DESKTOP_KEY")
    expect_value "$desktop" SCRNSAVE.EXE "$1"
    expect_value "$desktop" ScreenSaveActive "$2"
}

step "/NOSETSAVER keeps another saver; /REMOVESETTINGS deletes the settings"
install_silently /NOSETSAVER
expect_saver 'C:\windows\system32\other.scr' 0
uninstall_silently /REMOVESETTINGS
expect_saver 'C:\windows\system32\other.scr' 0
key_exists 'HKCU\Software\Tessquill Interactive' && fail "the settings are still there"

step "uninstalling puts back the saver chosen before"
install_silently
expect_saver 'C:\windows\system32\Quorvane.scr' 1
uninstall_silently
expect_saver 'C:\windows\system32\other.scr' 0
key_exists 'HKCU\Software\Tessquill Interactive' && fail "the installer's notes were left behind"
[[ "$(snapshot_system32)" == "$system32_before" ]] || fail "the system directory changed"

# Builds $work/QuorvaneSetup-$1.exe, a test build of the installer with TEST_SCREEN_USER=$1
# (by-sid or missing; see installer/screen_user.nsh), from the release's programs.
build_test_installer() {
    local quad=$version
    while [[ $(tr -cd . <<<"$quad" | wc -c) -lt 3 ]]; do quad=$quad.0; done
    makensis -V2 -WX -INPUTCHARSET UTF8 -DCOMPRESSOR=zlib "-DTEST_SCREEN_USER=$1" \
        "-DVERSION=$version" "-DVERSION_QUAD=$quad" "-DCOMPANY=$company" \
        "-DPRODUCT=$product" "-DCOPYRIGHT=$copyright" "-DPROGRAMS_DIR=$release" \
        "-DICON_FILE=$win_build/assets/quorvane.ico" "-DOUTFILE=$work/QuorvaneSetup-$1.exe" \
        "$root/installer/quorvane.nsi" || fail "makensis could not build the TEST_SCREEN_USER=$1 installer"
}

step "the screen user's values through HKEY_USERS\\<SID> (test build)"
# Wine's one user: HKCU is HKEY_USERS\<its SID>.
sid=$(wine reg query HKU 2>/dev/null | tr -d '\r' | sed -nE 's/^HKEY_USERS\\(S-1-5-21-[0-9-]+)$/\1/p' | head -n 1)
[[ -n "$sid" ]] || fail "no user SID under HKEY_USERS"
user_desktop="HKU\\$sid\\Control Panel\\Desktop"
expect_value "$(reg_values "$user_desktop")" SCRNSAVE.EXE 'C:\windows\system32\other.scr'
build_test_installer by-sid
setup=$work/QuorvaneSetup-by-sid.exe install_silently
desktop=$(reg_values "$user_desktop")
expect_value "$desktop" SCRNSAVE.EXE 'C:\windows\system32\Quorvane.scr'
expect_value "$desktop" ScreenSaveActive 1
notes=$(reg_values "HKU\\$sid\\Software\\Tessquill Interactive\\Quorvane Screensaver\\Setup")
expect_value "$notes" PreviousScreenSaver 'C:\windows\system32\other.scr'
expect_value "$notes" PreviousScreenSaveActive 0
uninstall_silently
expect_saver 'C:\windows\system32\other.scr' 0
key_exists 'HKCU\Software\Tessquill Interactive' && fail "the installer's notes were left behind"

step "nobody found at the screen: no saver changes, no settings go (test build)"
wine reg add "$SETTINGS_KEY" /v Volume /t REG_SZ /d 37 /f >/dev/null
build_test_installer missing
setup=$work/QuorvaneSetup-missing.exe install_silently
expect_saver 'C:\windows\system32\other.scr' 0
key_exists 'HKCU\Software\Tessquill Interactive\Quorvane Screensaver\Setup' &&
    fail "the installer kept notes for a user it did not find"
uninstall_silently /REMOVESETTINGS
expect_saver 'C:\windows\system32\other.scr' 0
expect_value "$(reg_values "$SETTINGS_KEY")" Volume 37
wine reg delete 'HKCU\Software\Tessquill Interactive' /f >/dev/null
[[ "$(snapshot_system32)" == "$system32_before" ]] || fail "the system directory changed"

step "without a key the release is unsigned and says so"
unsigned=$work/unsigned
env -u QUORVANE_SIGN_PKCS12 -u QUORVANE_SIGN_PKCS11_MODULE QUORVANE_RELEASE_COMPRESSOR=zlib \
    "$root/tools/release.sh" "$win_build" "$unsigned" >"$work/unsigned.log"
grep -q "the release is unsigned" "$work/unsigned.log" || fail "an unsigned release does not say so"
for file in Quorvane.exe Quorvane.scr QuorvaneSetup.exe; do
    verifies "$unsigned/$file" && fail "$file of the unsigned release carries a signature"
done
verifies "$embedded" && fail "the unsigned release embeds a signed audio library"
(cd "$unsigned" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS of the unsigned bundle"

echo "ok: signed release, install, saver start, uninstall and switches behave (${SECONDS}s)"
