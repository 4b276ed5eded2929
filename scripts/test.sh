#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite: once in the release build,
# once more under AddressSanitizer and UndefinedBehaviorSanitizer (skip that with QEL_SKIP_ASAN=1),
# and the test programs with threads under ThreadSanitizer (skip that with QEL_SKIP_TSAN=1).
# The release build also compiles every header of the project alone (target header_check).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-format.sh
bash scripts/check-layering.sh

jobs="$(nproc)"
cmake --preset default >/dev/null
cmake --build build --parallel "$jobs"
cmake --build build --parallel "$jobs" --target header_check
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 300)

if [ "${QEL_SKIP_ASAN:-0}" != "1" ]; then
    cmake --preset asan >/dev/null
    cmake --build build-asan --parallel "$jobs"
    (cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 600)
fi

if [ "${QEL_SKIP_TSAN:-0}" != "1" ]; then
    cmake --preset tsan >/dev/null
    cmake --build build-tsan --parallel "$jobs" --target test_platform test_parameters test_plugin test_threads
    # The stuck-worker test leaves a detached thread behind on purpose; ThreadSanitizer cannot
    # order its last reads before the process's exit, so that test runs in the other two stages.
    (cd build-tsan && ctest --output-on-failure --parallel "$jobs" --timeout 600 \
        -L '^(platform|parameters|plugin|threads)$' -E 'CloseWhileTheWorkerIsStuck')
fi
