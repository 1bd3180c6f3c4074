#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds the
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, no benchmarks) and runs them there too.
#   VANTOR_SANITIZE=0          leaves the second run out;
#   VANTOR_SANITIZE_BUDGET=N   seconds: when the first run took longer (a slow
#                              machine), the second is left out with a note,
#                              so the whole stays inside CI's time (default
#                              2100: the second run costs about the first).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"

if [ "${VANTOR_SANITIZE:-1}" = 0 ]; then
  exit 0
fi
if [ "$SECONDS" -gt "${VANTOR_SANITIZE_BUDGET:-2100}" ]; then
  echo "NOTE: the first run took ${SECONDS} s; the sanitizer run is left out on this machine (VANTOR_SANITIZE_BUDGET)."
  exit 0
fi
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
# -O1 keeps the build lean; vptr checks need the type information of classes
# that outside libraries only name, and misaligned access is no fault on the
# machines we run on: both left out.
SAN="-fsanitize=address,undefined -fno-sanitize=vptr,alignment -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_C_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$ASAN_DIR" -j "${JOBS:-$(nproc)}"
# Leaks are checked too; those inside outside libraries (the database
# client, Qt, fonts) are theirs (tests/lsan.supp).
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1} \
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir "$ASAN_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"
