#!/usr/bin/env bash
# Sets up the machine, builds the plug-in library and the test host, installs the product folder
# under demo/programs (the PROGRAMFILES the plug-in looks in) and plays a short phrase through the
# plug-in from its MIDI file into demo/oxlin_parvek_kp5_demo.wav, printing its levels.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)" --target oxlin_parvek_kp5_vst testhost

programs="$PWD/demo/programs"
cmake --install build --prefix "$programs" --component product >/dev/null
export PROGRAMFILES="$programs"
plugin="$programs/Tevrin Sound Labs/Oxlin Parvek KP-5/bin64/oxlin_parvek_kp5_vst.so"

# Four chords at 100 BPM with a melody above them, from the phrase shipped as a MIDI file.
build/tools/testhost/testhost "$plugin" --tempo 100 --duration 6.5 \
    --midi tools/testhost/phrases/demo_phrase.mid --out demo/oxlin_parvek_kp5_demo.wav
