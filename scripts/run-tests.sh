#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once plainly, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

# The Writer tests drive a real headless LibreOffice, which now and then drops its first
# connection on a loaded machine: those, and only those, get up to three tries.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" -LE writer
  ctest --test-dir "$1" --output-on-failure -j "$jobs" -L writer --repeat until-pass:3 \
    --no-tests=ignore
}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
run_ctest build/release
# The Debian package of that build, installed on this machine and removed again.
bash scripts/run-package-tests.sh

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DFILL_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"
run_ctest build/sanitize

# The fuzz targets, with the sanitizers, a minute each.
bash scripts/run-fuzz.sh 60

# The Windows programs, cross-built and run under Wine.
bash scripts/run-windows-tests.sh
