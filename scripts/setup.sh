#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need, and never removes
# one: apt is asked first what an installation would remove, and installs with --no-remove.
# Fetches the Lua 5.1 and zlib source packages (with their Debian patches applied) into a cache
# folder outside the tree, where the build compiles them into the libraries we ship.
# Idempotent; run as root (or with sudo available) on a fresh machine.
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config git clang-format
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # fuzz preset (libFuzzer)
    clang-14 libclang-rt-14-dev
    # Lua 5.1 (built from Debian's source package, below), LuaSocket; dpkg-dev for apt's source
    # download; another Lua for the test host that plays a host embedding its own
    lua5.1 liblua5.1-0-dev lua-socket lua-socket-dev dpkg-dev liblua5.4-dev
    # libraries given to scripts and used by the GUI and standalone application (zlib built from
    # Debian's source package, below, at the version of zlib1g-dev)
    zlib1g-dev libfreetype-dev nlohmann-json3-dev uuid-dev
    # JUCE and what its Linux modules need
    juce-modules-source libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxcomposite-dev libasound2-dev libfontconfig-dev libpng-dev libjpeg-dev
    libflac-dev libvorbis-dev
    # the VST 2 binary interface
    fst-dev
    # GUI tests: a virtual X server and the fonts JUCE finds there; the test host's pointer and
    # key events (XTest) and its reading of the cursor shown (XFixes)
    xvfb xauth fonts-dejavu-core libxtst-dev libxfixes-dev
)

# Only the benchmarks' comparisons use the synthesis toolkit (with the rawwave files its instruments
# read), and bench/ builds without it. Its JACK 1 development package conflicts with JACK 2, so it
# is installed only where that removes nothing.
optional=(libstk-dev stk)
optional_use="the synthesis toolkit, which only the comparison benchmarks use"

not_installed() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf '%s\n' "$p"
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_optional < <(not_installed "${optional[@]}")

# What installing the given packages would do, from apt's simulation: sets `removed` to the packages
# it would remove (empty when none) and answers true, or sets `refusal` to apt's errors and answers
# false when it cannot install them at all.
simulate() {
    local plan
    removed="" refusal=""
    if ! plan="$(LC_ALL=C apt-get install -s --no-install-recommends "$@" 2>&1)"; then
        refusal="$(printf '%s\n' "$plan" | sed -n 's/^E: //p' | paste -sd ';' - | sed 's/;/; /g')"
        return 1
    fi
    removed="$(printf '%s\n' "$plan" | awk '$1 == "Remv" { print $2 }' | paste -sd ' ' -)"
}

# True when the optional packages can join the required ones without a removal; otherwise says in
# one line what is skipped and why.
optional_fits() {
    local why
    if simulate "${missing[@]}" "${missing_optional[@]}"; then
        [ -z "$removed" ] && return 0
        why="installing them would remove $removed"
    else
        why="apt cannot install them ($refusal)"
    fi
    echo "setup: skipped ${missing_optional[*]} ($optional_use): $why; the comparison benchmarks are skipped"
    return 1
}

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
    echo "setup: all packages present"
elif [ ${#missing[@]} -eq 0 ] && simulate "${missing_optional[@]}" && [ -n "$removed" ]; then
    # Known already from the lists at hand: no update (and no network) on every run.
    optional_fits || true
    echo "setup: all required packages present"
else
    $SUDO apt-get update -qq
    if ! simulate "${missing[@]}"; then
        echo "setup: apt cannot install the required packages ${missing[*]}: $refusal" >&2
        exit 1
    fi
    if [ -n "$removed" ]; then
        echo "setup: installing the required packages ${missing[*]} would remove $removed;" \
            "nothing was installed or removed (remove those yourself if you mean to, then run" \
            "the setup again)" >&2
        exit 1
    fi
    install=("${missing[@]}")
    if [ ${#missing_optional[@]} -gt 0 ] && optional_fits; then
        install+=("${missing_optional[@]}")
    fi
    if [ ${#install[@]} -gt 0 ]; then
        # --no-remove: should the archive have changed since the simulation, apt stops rather than
        # removes.
        $SUDO apt-get install -y -qq --no-install-recommends --no-remove "${install[@]}"
        echo "setup: installed ${install[*]}"
    else
        echo "setup: all required packages present"
    fi
fi

# Source packages built into our libraries, each at the source version of its installed -dev
# package (the headers the rest of the machine sees): <source package> <-dev package>.
sources=(
    "lua5.1 liblua5.1-0-dev"
    "zlib zlib1g-dev"
)

# apt's source download needs deb-src entries. Where the machine has none, they are derived from its
# own deb entries (same archives, suites, components and keys).
have_deb_src=1
for entry in "${sources[@]}"; do
    read -r source _ <<<"$entry"
    apt-cache showsrc "$source" 2>/dev/null | grep -q "^Package: $source\$" || have_deb_src=0
done
if [ "$have_deb_src" -eq 0 ]; then
    shopt -s nullglob
    derived=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = /etc/apt/sources.list.d/oxlin-parvek-kp5-src.sources ] && continue
        # deb822 stanzas: keep the enabled ones that carry binary packages, as source stanzas.
        derived+="$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ && !/(^|\n)Enabled:[ \t]*no/ {
                out = ""; n = split($0, lines, "\n")
                for (i = 1; i <= n; i++) {
                    if (lines[i] ~ /^#/) continue
                    if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                    out = out lines[i] "\n"
                }
                printf "%s\n", out
            }' "$f")"$'\n\n'
    done
    one_line=""
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ "$f" = /etc/apt/sources.list.d/oxlin-parvek-kp5-src.list ] && continue
        [ -f "$f" ] && one_line+="$(sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f")"$'\n'
    done
    shopt -u nullglob
    [ -n "${derived//[$'\n']/}" ] &&
        printf '%s' "$derived" | $SUDO tee /etc/apt/sources.list.d/oxlin-parvek-kp5-src.sources >/dev/null
    [ -n "${one_line//[$'\n']/}" ] &&
        printf '%s' "$one_line" | $SUDO tee /etc/apt/sources.list.d/oxlin-parvek-kp5-src.list >/dev/null
    $SUDO apt-get update -qq
fi

# Each source package is unpacked with its Debian patches applied, once per version, into the cache
# folder the build reads (QEL_CACHE_DIR, by default below the user's cache folder). The version is
# the installed -dev package's source version: apt's candidate may be a newer update whose source
# the archive no longer (or not yet) offers.
cache="${QEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/oxlin_parvek_kp5}"
for entry in "${sources[@]}"; do
    read -r source dev <<<"$entry"
    version="$(dpkg-query -W -f='${source:Version}' "$dev")"
    unpacked="$cache/$source"
    if [ -f "$unpacked/.unpacked" ] &&
        [ "$(dpkg-parsechangelog -l "$unpacked/debian/changelog" -S Version 2>/dev/null)" = "$version" ]; then
        continue
    fi
    mkdir -p "$cache"
    download="$(mktemp -d "$cache/download.XXXXXX")"
    chmod 755 "$download" # apt's download user writes there
    if ! log="$(cd "$download" && apt-get source --download-only -qq "$source=$version" 2>&1 &&
        dpkg-source -x "${source}_${version#*:}.dsc" "$source" 2>&1)"; then
        rm -rf "$download"
        printf '%s\n' "$log" >&2
        echo "setup: cannot fetch and unpack the $source source package at $version, the version of the" \
            "installed $dev; with deb-src entries for its archive, 'apt-get source $source=$version'" \
            "must work (or install the $dev whose source apt offers: apt-cache showsrc $source)" >&2
        exit 1
    fi
    rm -rf "$unpacked"
    mv "$download/$source" "$unpacked"
    rm -rf "$download"
    touch "$unpacked/.unpacked"
    echo "setup: unpacked the $source $version source into $unpacked"
done
