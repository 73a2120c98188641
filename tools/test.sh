#!/usr/bin/env bash
# Builds everything the tests need and runs every test suite:
#   1. Debug build, the whole CTest suite (unit tests and host tests)
#   2. AddressSanitizer + UBSan build, the whole suite except the tests that load
#      the plug-in into foreign hosts (Ardour, jalv: a sanitizer build cannot load there)
#   3. ThreadSanitizer build, the concurrency tests
#   4. clang libFuzzer build, every fuzzer for a bounded time from its seed corpus
# Steps whose targets do not exist yet are skipped. Ends with a summary of the steps.
# Environment: TAVU_JOBS (default: all cores), TAVU_FUZZ_SECONDS (default 25) per
# fuzzer, TAVU_TEST_STEPS (default
# "debug asan tsan fuzz") to run only some steps.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/install-deps.sh

export CCACHE_BASEDIR="$root"
# Debug info would otherwise tie cached objects to this checkout's folder.
export CCACHE_NOHASHDIR=1
jobs="${TAVU_JOBS:-$(nproc)}"
fuzz_seconds="${TAVU_FUZZ_SECONDS:-25}"
steps="${TAVU_TEST_STEPS:-debug asan tsan fuzz}"

summary=()
passed=0
failed=0
skipped=0

record ()
{
    local name="$1" status="$2" started="$3" detail="${4:-}"
    local seconds=$(( $(date +%s) - started ))
    summary+=("$(printf '  %-8s %-7s %4d s  %s' "$name" "$status" "$seconds" "$detail")")
    case "$status" in
        passed) passed=$((passed + 1)) ;;
        failed) failed=$((failed + 1)) ;;
        *) skipped=$((skipped + 1)) ;;
    esac
}

print_summary ()
{
    echo
    echo "== Summary of tools/test.sh"
    printf '%s\n' "${summary[@]}"
    echo "tools/test.sh: $passed passed, $failed failed, $skipped skipped"
}
trap print_summary EXIT

wants () { [[ " $steps " == *" $1 "* ]]; }

# has_target BUILD_DIR NAME
has_target () { ninja -C "$1" -t targets all 2>/dev/null | grep -q "^$2:"; }

# run_step NAME COMMAND...: runs a step, records it, and carries on after a failure
# so that the summary shows every step. Inside the step errexit is off (it runs as a
# condition), so each command says '|| return 1'.
run_step ()
{
    local name="$1" started
    shift
    started="$(date +%s)"
    echo
    echo "== $name"
    if "$@"; then
        record "$name" passed "$started" "${step_detail:-}"
    elif [ $? -eq 77 ]; then
        record "$name" skipped "$started" "${step_detail:-}"
    else
        record "$name" failed "$started" "${step_detail:-}"
    fi
    step_detail=""
}

debug_step ()
{
    cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug || return 1
    cmake --build build/debug --parallel "$jobs" || return 1
    ctest --test-dir build/debug --output-on-failure --parallel "$jobs" || return 1
}

asan_step ()
{
    # Debug: the quickest to build, and the tests are small enough to run fast at -O0.
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVU_SANITIZE=address || return 1
    cmake --build build/asan --parallel "$jobs" || return 1
    step_detail="foreign-host tests excluded"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir build/asan --output-on-failure --parallel "$jobs" -LE foreign || return 1
}

tsan_step ()
{
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVU_SANITIZE=thread \
        -DTAVU_BUILD_TOOLS=OFF >/dev/null || return 1
    if ! has_target build/tsan tavu_concurrency_tests; then
        step_detail="no concurrency tests yet"
        return 77
    fi
    cmake --build build/tsan --parallel "$jobs" --target tavu_concurrency_tests || return 1
    # ThreadSanitizer needs a memory layout that high ASLR entropy can break; run without ASLR.
    local no_aslr=()
    if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
        no_aslr=(setarch "$(uname -m)" -R)
    fi
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        "${no_aslr[@]}" ctest --test-dir build/tsan --output-on-failure --parallel "$jobs" -R concurrency || return 1
}

fuzz_step ()
{
    if ! ls fuzz/*/CMakeLists.txt >/dev/null 2>&1; then
        step_detail="no fuzzers yet"
        return 77
    fi
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAVU_SANITIZE=fuzzer -DTAVU_BUILD_FUZZERS=ON -DTAVU_BUILD_TESTS=OFF -DTAVU_BUILD_TOOLS=OFF >/dev/null || return 1
    local names=()
    mapfile -t names < <(cut -f1 build/fuzz/fuzzers.txt | grep -v '^$' || true)
    if [ "${#names[@]}" -eq 0 ]; then
        step_detail="no fuzzers yet"
        return 77
    fi
    cmake --build build/fuzz --parallel "$jobs" --target "${names[@]}" || return 1

    local name binary corpus scratch status=0 ran=0
    mkdir -p build/fuzz/artifacts  # inputs that crashed, kept for reproduction
    while IFS=$'\t' read -r name binary corpus; do
        [ -n "$name" ] || continue
        # Work on a copy so that new inputs never land in the repository.
        scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavu-fuzz-$name.XXXXXX")"
        if [ -d "$corpus" ]; then
            cp -R "$corpus/." "$scratch/"
        fi
        echo "-- $name: ${fuzz_seconds} s from $(find "$scratch" -type f | wc -l) seed inputs"
        # UBSan's findings are fatal too, so that undefined behaviour fails the step.
        if ! (cd "$scratch" && ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
                timeout $((fuzz_seconds + 120)) "$binary" -max_total_time="$fuzz_seconds" -timeout=10 \
                -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/build/fuzz/artifacts/$name-" "$scratch" >"$scratch.log" 2>&1); then
            echo "FAIL: $name found a crash, a hang or a leak:"
            # The sanitizer's report and the input that caused it.
            sed -n '/==ERROR\|^==[0-9]*== ERROR\|ERROR: libFuzzer\|runtime error/,$p' "$scratch.log" | head -80
            grep -E "Test unit written to|artifact_prefix" "$scratch.log" || true
            status=1
        else
            grep -E "^stat::number_of_executed_units|^Done" "$scratch.log" | sed "s/^/   /" || true
        fi
        ran=$((ran + 1))
        rm -rf "$scratch" "$scratch.log"
    done <build/fuzz/fuzzers.txt
    step_detail="$ran fuzzers, ${fuzz_seconds} s each"
    return "$status"
}

wants debug && run_step debug debug_step
wants asan && run_step asan asan_step
wants tsan && run_step tsan tsan_step
wants fuzz && run_step fuzz fuzz_step

[ "$failed" -eq 0 ]
