#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds the
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, no benchmarks, the project's lean -g1) and runs them there
# too.
# The second run is opt-in (VANTOR_SANITIZE=1) until the whole suite is
# clean under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"

if [ "${VANTOR_SANITIZE:-0}" != 0 ]; then
  ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
  # vptr checks need the type information of classes the libraries only
  # name (outside packages among them): left out.
  SAN="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_C_FLAGS="$SAN" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build "$ASAN_DIR" -j "${JOBS:-$(nproc)}"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest --test-dir "$ASAN_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"
fi
