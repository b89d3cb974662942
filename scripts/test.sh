#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build and its Debian package,
# the build with AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each fuzzer, the
# core's tests built for Windows and run under Wine, and the window and ccu-cli built for Windows
# and tried under Wine from their zip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs="$(nproc)"

echo "== build and test"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"
scripts/check-package.sh build

echo "== build and test with sanitizers"
scripts/build.sh build-asan -DCCU_SANITIZE=ON -DCCU_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ -x tests/fuzz/run.sh ]; then
  echo "== fuzz smoke"
  tests/fuzz/run.sh "${CCU_FUZZ_SECONDS:-20}"
fi

scripts/test-windows.sh
scripts/build-windows.sh
