#!/usr/bin/env bash
# Sets up the machine, builds the plug-in library and the test host, installs the product folder
# under demo/programs (the PROGRAMFILES the plug-in looks in) and plays a short phrase through the
# plug-in into demo/oxlin_parvek_kp5_demo.wav, printing its levels.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)" --target oxlin_parvek_kp5_vst testhost

programs="$PWD/demo/programs"
cmake --install build --prefix "$programs" --component product >/dev/null
export PROGRAMFILES="$programs"
plugin="$programs/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so"

# Four chords at 100 BPM (0.6 s a beat) with a melody above them.
chords="0:48:80:1.1,0:55:70:1.1,0:60:70:1.1,0:64:70:1.1"
chords="$chords,1.2:45:80:1.1,1.2:52:70:1.1,1.2:57:70:1.1,1.2:60:70:1.1"
chords="$chords,2.4:41:80:1.1,2.4:48:70:1.1,2.4:53:70:1.1,2.4:57:70:1.1"
chords="$chords,3.6:43:80:1.7,3.6:50:70:1.7,3.6:55:70:1.7,3.6:59:70:1.7"
melody="0:72:100:0.55,0.6:71:90:0.55,1.2:72:100:0.55,1.8:76:100:0.55,2.4:77:110:1.1"
melody="$melody,3.6:76:100:0.55,4.2:74:90:0.55,4.8:72:100:0.9"

build/tools/testhost/testhost "$plugin" --tempo 100 --duration 6.5 --notes "$chords,$melody" \
    --out demo/oxlin_parvek_kp5_demo.wav
