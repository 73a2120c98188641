#!/usr/bin/env bash
# Builds everything the tests need and runs every test suite:
#   0. Format: every C++ file the repository holds matches .clang-format
#   1. Debug build, the whole CTest suite (unit tests and host tests)
#   2. AddressSanitizer + UBSan build (clang), the whole suite except the tests that
#      load the plug-in into foreign hosts (Ardour, jalv: a sanitizer build cannot load
#      there); the same build holds the libFuzzer targets
#   3. ThreadSanitizer build, the concurrency tests
#   4. every fuzzer of the AddressSanitizer build for a bounded time from its seed corpus
# Steps whose targets do not exist yet are skipped (when CI is set, a skipped step and
# a skipped test fail instead). Ends with a summary of the steps.
# Environment: TAVU_JOBS (default: all cores), TAVU_FUZZ_SECONDS (default 25) per
# fuzzer (up to TAVU_JOBS fuzzers run at once), TAVU_TEST_STEPS (default
# "format debug asan tsan fuzz") to run only some steps.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/install-deps.sh

export CCACHE_BASEDIR="$root"
# Debug info would otherwise tie cached objects to this checkout's folder.
export CCACHE_NOHASHDIR=1
jobs="${TAVU_JOBS:-$(nproc)}"
# Many tests spend most of their time waiting (on a host, a window, a timer): CTest runs
# twice as many tests at once as there are build jobs, so that the cores stay busy.
test_jobs=$((jobs * 2))
fuzz_seconds="${TAVU_FUZZ_SECONDS:-25}"
steps="${TAVU_TEST_STEPS:-format debug asan tsan fuzz}"

summary=()
passed=0
failed=0
skipped=0

# cpu_seconds: user + system time of this script's finished child processes so far
# (what a step costs on any number of cores; its wall time on N cores is at least this / N).
clock_ticks="$(getconf CLK_TCK)"
cpu_seconds ()
{
    sed 's/^.*) //' "/proc/$$/stat" | awk -v hz="$clock_ticks" '{ printf "%d", ($14 + $15) / hz }'
}

record ()
{
    local name="$1" status="$2" started="$3" detail="${4:-}" cpu_started="${5:-0}"
    local seconds=$(( $(date +%s) - started ))
    local cpu=$(( $(cpu_seconds) - cpu_started ))
    summary+=("$(printf '  %-8s %-7s %4d s  cpu %5d s  %s' "$name" "$status" "$seconds" "$cpu" "$detail")")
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

# Sanitizer builds keep line tables only (-g1): their reports still name function,
# file and line, and the JUCE modules compile about a fifth faster than with -g.
line_tables=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

# has_target BUILD_DIR NAME
# grep reads the whole list: with -q it would stop at the first match, and under
# pipefail ninja's write to the closed pipe (SIGPIPE) would make the answer "no".
has_target () { ninja -C "$1" -t targets all 2>/dev/null | grep "^$2:" >/dev/null; }

# run_step NAME COMMAND...: runs a step, records it, and carries on after a failure
# so that the summary shows every step. Inside the step errexit is off (it runs as a
# condition), so each command says '|| return 1'.
run_step ()
{
    local name="$1" started cpu_started
    shift
    started="$(date +%s)"
    cpu_started="$(cpu_seconds)"
    echo
    echo "== $name"
    if "$@"; then
        record "$name" passed "$started" "${step_detail:-}" "$cpu_started"
    elif [ $? -eq 77 ] && [ -z "${CI:-}" ]; then
        record "$name" skipped "$started" "${step_detail:-}" "$cpu_started"
    else
        record "$name" failed "$started" "${step_detail:-}" "$cpu_started"
    fi
    step_detail=""
}

format_step ()
{
    # The files git tracks, so that build folders and scratch files never count.
    local files=()
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
    [ "${#files[@]}" -gt 0 ] || return 1
    step_detail="${#files[@]} files"
    clang-format --dry-run --Werror "${files[@]}" || return 1
}

debug_step ()
{
    cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug || return 1
    cmake --build build/debug --parallel "$jobs" || return 1
    ctest --test-dir build/debug --output-on-failure --parallel "$test_jobs" || return 1
}

# configure_asan: the AddressSanitizer + UBSan build, which the fuzz step shares. clang,
# so that the libFuzzer targets link in it: the shared code and JUCE's modules carry the
# fuzzers' coverage feedback as well (cmake/Sanitizers.cmake), compiled once for both
# steps. A Debug build (assertions on) at -O1: the fuzzers run at the speed they need,
# and the tests run faster than at -O0 for about the same compile time.
configure_asan ()
{
    # A build folder configured by an earlier version of this command with another
    # compiler keeps that compiler (CMake reads CC and CXX only into a new cache).
    if [[ -f build/asan/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' build/asan/CMakeCache.txt; then
        rm -rf build/asan
    fi
    CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVU_SANITIZE=address \
        "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DTAVU_BUILD_FUZZERS=ON
}

asan_step ()
{
    configure_asan || return 1
    cmake --build build/asan --parallel "$jobs" || return 1
    step_detail="foreign-host tests excluded"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --test-dir build/asan --output-on-failure --parallel "$test_jobs" -LE foreign || return 1
}

tsan_step ()
{
    cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVU_SANITIZE=thread "${line_tables[@]}" \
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
    # Built by the asan step already (when it ran): then this only checks they are current.
    configure_asan >/dev/null || return 1
    local names=()
    mapfile -t names < <(cut -f1 build/asan/fuzzers.txt | grep -v '^$' || true)
    if [ "${#names[@]}" -eq 0 ]; then
        step_detail="no fuzzers yet"
        return 77
    fi
    cmake --build build/asan --parallel "$jobs" --target "${names[@]}" || return 1

    # Each fuzzer is one process: up to $jobs of them run at once, each on a copy of
    # its corpus in a private folder, and their reports are printed in order.
    local name binary corpus status=0 ran=0 running=0 results
    mkdir -p build/asan/fuzz-artifacts  # inputs that crashed, kept for reproduction
    results="$(mktemp -d "${TMPDIR:-/tmp}/tavu-fuzz-$$.XXXXXX")" || return 1
    local order=()
    while IFS=$'\t' read -r name binary corpus; do
        [ -n "$name" ] || continue
        if [ "$running" -ge "$jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
        run_fuzzer "$name" "$binary" "$corpus" "$results" &
        running=$((running + 1))
        order+=("$name")
    done <build/asan/fuzzers.txt
    wait
    for name in "${order[@]}"; do
        cat "$results/$name.report"
        [ "$(cat "$results/$name.status" 2>/dev/null)" = 0 ] || status=1
        ran=$((ran + 1))
    done
    rm -rf "$results"
    step_detail="$ran fuzzers, ${fuzz_seconds} s each, $jobs at a time"
    return "$status"
}

# run_fuzzer NAME BINARY CORPUS RESULTS: writes RESULTS/NAME.report and NAME.status.
run_fuzzer ()
{
    local name="$1" binary="$2" corpus="$3" results="$4" scratch report
    report="$results/$name.report"
    # Work on a copy so that new inputs never land in the repository.
    scratch="$results/$name.corpus"
    mkdir -p "$scratch"
    if [ -d "$corpus" ]; then
        cp -R "$corpus/." "$scratch/"
    fi
    # Without its seeds a fuzzer spends its time finding the format's first bytes.
    if [ -z "$(find "$scratch" -type f -print -quit)" ]; then
        echo "FAIL: $name has no seed inputs in $corpus" >"$report"
        echo 1 >"$results/$name.status"
        return
    fi
    # A dictionary next to the corpus (corpus/<fuzzer>.dict) gives the fuzzer its tokens.
    local dictionary=()
    [ -f "$corpus.dict" ] && dictionary=("-dict=$corpus.dict")
    echo "-- $name: ${fuzz_seconds} s from $(find "$scratch" -type f | wc -l) seed inputs" >"$report"
    # UBSan's findings are fatal too, so that undefined behaviour fails the step.
    if ! (cd "$scratch" && ASAN_OPTIONS="abort_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
            timeout $((fuzz_seconds + 120)) "$binary" -max_total_time="$fuzz_seconds" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/build/asan/fuzz-artifacts/$name-" "${dictionary[@]}" "$scratch" \
            >"$results/$name.log" 2>&1); then
        {
            echo "FAIL: $name found a crash, a hang or a leak:"
            # The sanitizer's report and the input that caused it.
            sed -n '/==ERROR\|^==[0-9]*== ERROR\|ERROR: libFuzzer\|runtime error/,$p' "$results/$name.log" | head -80
            grep -E "Test unit written to|artifact_prefix" "$results/$name.log" || true
        } >>"$report"
        echo 1 >"$results/$name.status"
    else
        grep -E "^stat::number_of_executed_units|^Done" "$results/$name.log" | sed "s/^/   /" >>"$report" || true
        echo 0 >"$results/$name.status"
    fi
}

wants format && run_step format format_step
wants debug && run_step debug debug_step
wants asan && run_step asan asan_step
wants tsan && run_step tsan tsan_step
wants fuzz && run_step fuzz fuzz_step

[ "$failed" -eq 0 ]
