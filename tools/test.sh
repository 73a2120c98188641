#!/usr/bin/env bash
# Builds everything the tests need and runs every test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

tools/install-deps.sh

export CCACHE_BASEDIR="$root"
jobs="$(nproc)"

echo "== Debug build and tests"
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/debug --parallel "$jobs"
ctest --test-dir build/debug --output-on-failure --parallel "$jobs"
