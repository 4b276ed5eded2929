#!/usr/bin/env bash
# Sets up the machine and builds every deliverable, the tests and the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build --parallel "$(nproc)"
