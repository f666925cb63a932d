#!/usr/bin/env bash
# Signs Windows programs with Authenticode (SHA-256) through Debian's osslsigncode, with the key
# the environment names; the key itself never lives in the repository.
#
#   tools/sign.sh FILE...            sign each file in place; fails when no key is configured
#   tools/sign.sh --if-configured FILE...   the same, but does nothing without a key
#   tools/sign.sh --configured       exit 0 when a key is configured, 1 when not
#
# The key, either of:
#   QUORVANE_SIGN_PKCS12=FILE.p12      a PKCS#12 file with the key and its certificate chain;
#   QUORVANE_SIGN_PASSWORD=...         its password (handed to osslsigncode through a private
#                                      file, never on a command line)
# or, for a key held in hardware or a signing service:
#   QUORVANE_SIGN_PKCS11_MODULE=FILE.so  the PKCS#11 module,
#   QUORVANE_SIGN_PKCS11_KEY=URI         the key's PKCS#11 URI ("pkcs11:token=...;object=..."),
#   QUORVANE_SIGN_CERTS=FILE.pem         the certificate chain that goes with it.
# Optional:
#   QUORVANE_SIGN_TIMESTAMP_URL=URL    an RFC 3161 time-stamping service, so the signature stays
#                                      valid after the certificate expires
#   QUORVANE_SIGN_DESCRIPTION          the name Windows shows for the signed content
#                                      (default "Quorvane Screensaver")
#   QUORVANE_SIGN_INFO_URL             a URL shown with it
set -euo pipefail

configured() {
    [[ -n "${QUORVANE_SIGN_PKCS12:-}" || -n "${QUORVANE_SIGN_PKCS11_MODULE:-}" ]]
}

if [[ ${1:-} == --configured ]]; then
    configured
    exit
fi
if [[ ${1:-} == --if-configured ]]; then
    shift
    configured || exit 0
fi
[[ $# -ge 1 ]] || { echo "usage: tools/sign.sh [--if-configured] FILE..." >&2; exit 2; }
configured || { echo "sign: no key configured (QUORVANE_SIGN_PKCS12 or QUORVANE_SIGN_PKCS11_MODULE)" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign: osslsigncode not found (Debian package osslsigncode)" >&2; exit 1; }

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT

key=()
if [[ -n "${QUORVANE_SIGN_PKCS12:-}" ]]; then
    [[ -r "$QUORVANE_SIGN_PKCS12" ]] || { echo "sign: cannot read $QUORVANE_SIGN_PKCS12" >&2; exit 1; }
    key=(-pkcs12 "$QUORVANE_SIGN_PKCS12")
    if [[ -n "${QUORVANE_SIGN_PASSWORD:-}" ]]; then
        (umask 077 && printf '%s' "$QUORVANE_SIGN_PASSWORD" >"$private/password")
        key+=(-readpass "$private/password")
    fi
else
    [[ -n "${QUORVANE_SIGN_PKCS11_KEY:-}" && -n "${QUORVANE_SIGN_CERTS:-}" ]] ||
        { echo "sign: QUORVANE_SIGN_PKCS11_KEY and QUORVANE_SIGN_CERTS go with the module" >&2; exit 1; }
    key=(-pkcs11module "$QUORVANE_SIGN_PKCS11_MODULE" -key "$QUORVANE_SIGN_PKCS11_KEY"
         -certs "$QUORVANE_SIGN_CERTS")
fi
details=(-h sha256 -n "${QUORVANE_SIGN_DESCRIPTION:-Quorvane Screensaver}")
if [[ -n "${QUORVANE_SIGN_INFO_URL:-}" ]]; then
    details+=(-i "$QUORVANE_SIGN_INFO_URL")
fi
if [[ -n "${QUORVANE_SIGN_TIMESTAMP_URL:-}" ]]; then
    details+=(-ts "$QUORVANE_SIGN_TIMESTAMP_URL")
fi

for file in "$@"; do
    signed="$private/$(basename "$file")"
    if ! osslsigncode sign "${key[@]}" "${details[@]}" -in "$file" -out "$signed" >"$private/log" 2>&1; then
        echo "sign: signing $file failed:" >&2
        sed 's/^/  /' "$private/log" >&2
        exit 1
    fi
    cat "$signed" >"$file"  # in place, keeping the file's own permissions
    rm -f "$signed"
done
