#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite, in three stages:
#   release: every target (product, tools, test programs, fuzz replays, benchmarks), with every
#     header of the project compiled alone (the default preset builds the header check with all
#     else; the header_check step only makes sure of it), then the whole suite;
#   asan: AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/): the test programs and
#     what they run, without benchmarks or header check, then the whole suite (skip the stage with
#     QEL_SKIP_ASAN=1);
#   tsan: ThreadSanitizer (build-tsan/): the four test programs with threads and what they run,
#     then their tests (skip the stage with QEL_SKIP_TSAN=1).
# Each step prints its duration when it ends, failed or not, so a slow stage shows in every log.
# Any failing check, build or test fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."

# step <name> <command...>: runs the command and prints how long it took, failed or not.
step() {
    local name="$1" start=$SECONDS status=0
    shift
    "$@" || status=$?
    local took=$((SECONDS - start))
    printf '== %s: %s after %dm%02ds (%dm%02ds since the start)\n' "$name" \
        "$([ $status -eq 0 ] && echo done || echo FAILED)" $((took / 60)) $((took % 60)) \
        $((SECONDS / 60)) $((SECONDS % 60))
    return $status
}
# (A function run by step runs without set -e: its commands are chained.)
checks() {
    bash scripts/setup.sh && bash scripts/check-format.sh && bash scripts/check-layering.sh
}
# tests <build dir> <timeout> [ctest options...]: with the temporary-files folder on an empty
# folder of its own, which the tests must leave empty, also when one fails.
tests() {
    local dir="$1" timeout="$2" scratch status=0
    shift 2
    scratch="$(mktemp -d)"
    (cd "$dir" && TMPDIR="$scratch" TEST_TMPDIR="$scratch" \
        ctest --output-on-failure --parallel "$jobs" --timeout "$timeout" "$@") || status=$?
    if [ -n "$(ls -A "$scratch")" ]; then
        echo "The tests left these in the temporary-files folder:"
        ls -A "$scratch" | head -n 50
        status=1
    fi
    rm -rf "$scratch"
    return $status
}

jobs="$(nproc)"
step "set-up, format and layering checks" checks

cmake --preset default >/dev/null
step "release build" cmake --build build --parallel "$jobs"
step "release header check" cmake --build build --parallel "$jobs" --target header_check
step "release tests" tests build 300

if [ "${QEL_SKIP_ASAN:-0}" != "1" ]; then
    cmake --preset asan >/dev/null
    step "asan build" cmake --build build-asan --parallel "$jobs"
    step "asan tests" tests build-asan 600
fi

if [ "${QEL_SKIP_TSAN:-0}" != "1" ]; then
    cmake --preset tsan >/dev/null
    step "tsan build" cmake --build build-tsan --parallel "$jobs" \
        --target test_platform test_parameters test_plugin test_threads
    # The stuck-worker test leaves a detached thread behind on purpose; ThreadSanitizer cannot
    # order its last reads before the process's exit, so that test runs in the other two stages.
    step "tsan tests" tests build-tsan 600 \
        -L '^(platform|parameters|plugin|threads)$' -E 'CloseWhileTheWorkerIsStuck'
fi
