#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need, when missing.
# Safe to run again: it asks apt only when something is absent.
set -euo pipefail

packages=(
    cmake make g++ pkg-config procps util-linux libsharp-dev
    g++-mingw-w64-x86-64-posix
    libgtest-dev googletest
    wine wine64
    zlib1g-dev libz-mingw-w64-dev libstb-dev fonts-dejavu-core
    libbenchmark-dev libopenmpt-dev
    xvfb x11-utils xdotool imagemagick libgl1-mesa-dri ffmpeg
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    nsis osslsigncode openssl
    clang libclang-rt-14-dev clang-format-14
    python3-numpy python3-pil
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    sudo=sudo
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
