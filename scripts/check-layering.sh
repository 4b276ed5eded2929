#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own. The folders stand in one
# order, bottom up:
#   platform → modules/dsp → parameters → modular → module families and modules/adapters
#   → modules/catalogue → plugin → deliverables, tools, qelbase, standalone, wrappers
# A folder includes its own headers and those of folders below it. A module family may include
# modules/adapters; one family including another's header needs a line in the allow-list below.
# Inside plugin/ the rooms stand in one order too, bottom up:
#   plugin/'s top files (live-object handles, the engine interface) → gui_channel, sample_files
#   → graph → engines → controller → vst2
# A room includes its own headers, those of rooms below it and those of plugin/lua/; rooms on one
# level do not include each other. plugin/lua/ stands beside that order: every room uses its Lua
# host, and its script libraries bind every room's objects into scripts.
# tests/, bench/ and fuzz/ may include anything. Only `#include "folder/..."` lines are read.
set -euo pipefail
cd "$(dirname "$0")/.."

# "<including file> <included header>" pairs of one module family using another's header.
family_allow_list=(
    "modules/effects/MultiEffectImp.cpp modules/control/creators.h" # the rack's input, clock, selector, output
    "deliverables/oxlin_parvek_kp5_standalone/main.cpp standalone/AudioAppExampleApplication.h" # the program's application
    "deliverables/oxlin_parvek_kp5_standalone/main.cpp qelbase/juce5/MessageLoopPasses.h" # the program's loop
)

# "<including file> <included header>" pairs of a room of plugin/ using a header of a room above or
# beside it.
room_allow_list=(
    "plugin/graph/lua_synth_custom_types.cpp plugin/engines/Object.h" # the graph's own module types hold the resonator effect, a module that hosts a whole engine
)

find . \( -path ./.git -o -path './build*' -o -path ./tests -o -path ./bench -o -path ./fuzz \) -prune \
    -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print |
    sed 's|^\./||' | LC_ALL=C sort |
    awk -v allowed="${family_allow_list[*]:-} ${room_allow_list[*]:-}" '
    function folder(path,   parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "modules")
            return n > 2 ? "modules/" parts[2] : ""
        return n > 1 ? parts[1] : ""
    }
    function level(f) {
        if (f == "platform") return 0
        if (f == "modules/dsp") return 1
        if (f == "parameters") return 2
        if (f == "modular") return 3
        if (f == "modules/catalogue") return 5
        if (f ~ /^modules\//) return 4 # the module families and modules/adapters
        if (f == "plugin") return 6
        if (f == "deliverables" || f == "tools" || f == "qelbase" || f == "standalone" || f == "wrappers")
            return 7
        if (f == "tests" || f == "bench" || f == "fuzz") return 8
        return -1
    }
    # The room of a file of plugin/: "top" for its own files, else its sub-folder.
    function room(path,   parts, n) {
        n = split(path, parts, "/")
        return n > 2 ? parts[2] : "top"
    }
    function room_name(r) {
        return r == "top" ? "plugin/'"'"'s top" : "plugin/" r "/"
    }
    function room_level(r) {
        if (r == "top") return 0
        if (r == "gui_channel" || r == "sample_files") return 1
        if (r == "graph") return 2
        if (r == "engines") return 3
        if (r == "controller") return 4
        if (r == "vst2") return 5
        return -1
    }
    function report(file, line, text) {
        printf "%s:%d: %s\n", file, line, text
        failures++
    }
    BEGIN {
        n = split(allowed, pairs, " ")
        for (i = 1; i + 1 <= n; i += 2)
            allow[pairs[i] " " pairs[i + 1]] = 1
    }
    {
        file = $0
        own = folder(file)
        if (level(own) < 0) {
            report(file, 1, "folder \"" own "\" is not in the layer order (scripts/check-layering.sh)")
            next
        }
        own_room = own == "plugin" ? room(file) : ""
        if (own_room != "" && own_room != "lua" && room_level(own_room) < 0) {
            report(file, 1, "room \"" room_name(own_room) "\" is not in the room order (scripts/check-layering.sh)")
            next
        }
        line = 0
        while ((getline text < file) > 0) {
            line++
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/)
                continue
            header = text
            sub(/^[^"]*"/, "", header)
            sub(/".*$/, "", header)
            used = folder(header)
            if (own_room != "" && own_room != "lua" && used == "plugin") {
                used_room = room(header)
                if (used_room == "lua" || used_room == own_room || room_level(used_room) < 0 ||
                    room_level(used_room) < room_level(own_room) || ((file " " header) in allow))
                    continue
                if (room_level(used_room) > room_level(own_room))
                    report(file, line, "includes \"" header "\" from " room_name(used_room) ", which stands above " room_name(own_room))
                else
                    report(file, line, "includes \"" header "\" from " room_name(used_room) ", beside " room_name(own_room) " (add it to the allow-list if it must)")
                continue
            }
            if (level(used) < 0 || used == own || level(used) < level(own))
                continue
            if (level(used) > level(own))
                report(file, line, "includes \"" header "\" from " used "/, which stands above " own "/")
            else if (level(own) == 4 && used == "modules/adapters")
                continue
            else if (!((file " " header) in allow))
                report(file, line, "includes \"" header "\" from " used "/, beside " own "/ (add it to the allow-list if it must)")
        }
        close(file)
    }
    END {
        if (failures > 0) {
            printf "%d include(s) against the folder order\n", failures
            exit 1
        }
    }'
