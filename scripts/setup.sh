#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent; run as root (or with sudo available) on a fresh machine.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git clang-format
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev libstk-dev
    # fuzz preset (libFuzzer)
    clang-14 libclang-rt-14-dev
    # Lua 5.1 (C++ build), LuaSocket
    lua5.1 liblua5.1-0-dev lua-socket lua-socket-dev
    # libraries given to scripts and used by the GUI and standalone application
    zlib1g-dev libfreetype-dev nlohmann-json3-dev uuid-dev
    # JUCE and what its Linux modules need
    juce-modules-source libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxcomposite-dev libasound2-dev libfontconfig-dev libpng-dev libjpeg-dev
    libflac-dev libvorbis-dev
    # the VST 2 binary interface
    fst-dev
    # GUI tests
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
