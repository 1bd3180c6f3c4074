#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then builds the
# tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/, no benchmarks) and runs them there too. Both runs belong to
# the test: VANTOR_SANITIZE=0 leaves the second out on a developer's machine
# only; under CI (CI=true) that is an error, never a quiet pass.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${VANTOR_SANITIZE:-1}" = 0 ] && [ "${CI:-}" = true ]; then
  echo "test.sh: the sanitizer run cannot be left out under CI (VANTOR_SANITIZE=0)" >&2
  exit 1
fi
./scripts/install-deps.sh
./scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
echo "== tests (${BUILD_DIR}), ${SECONDS} s since the start"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"

if [ "${VANTOR_SANITIZE:-1}" = 0 ]; then
  echo "NOTE: the sanitizer run was left out (VANTOR_SANITIZE=0)."
  exit 0
fi
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
# -O1 keeps the build lean; vptr checks need the type information of classes
# that outside libraries only name, and misaligned access is no fault on the
# machines we run on: both left out.
# An undefined-behaviour check that fails stops the process at an illegal
# instruction, and the address checker reports it with its stack ("ILL"); the
# checks are the same as with the reporting library, which would add a
# described record for each of the millions of checks: the address checker
# then guards each record as a global of ours, which doubled the compile time
# and made every process start by relocating over 100 MB of them.
# VANTOR_UBSAN_MESSAGES=1 builds with the library, for the text of a finding.
SAN="-fsanitize=address,undefined -fno-sanitize=vptr,alignment -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ "${VANTOR_UBSAN_MESSAGES:-0}" != 1 ]; then
  SAN="$SAN -fsanitize-undefined-trap-on-error"
fi
cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_C_FLAGS="$SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$ASAN_DIR" -j "${JOBS:-$(nproc)}"
echo "== tests under the sanitizers (${ASAN_DIR}), ${SECONDS} s since the start"
# Leaks are checked too; those inside outside libraries (the database
# client, Qt, fonts) are theirs (tests/lsan.supp). The checker's own record
# of dynamic thread-local blocks (intercept_tls_get_addr) goes wrong on this
# C library for a thread of the database client, and the checker then
# crashes reading the bogus block; left off, it still scans every thread's
# TLS and what that holds.
# Reports name addresses only (symbolize=0): reading the libraries' symbols
# at the end of every process took about a third of a host command's time.
# The leak suppressions match by library and need no names. A failed test is
# run once more with names, for its report (the run fails all the same).
# Allocation and release stacks are kept 10 calls deep (30 by default):
# recording them took about a sixth of a host command's time, and the
# checks themselves are the same.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0:handle_sigill=1:symbolize=0:malloc_context_size=10}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ASAN_LOG="$ASAN_DIR/sanitized-tests.log"
set +e
ctest --test-dir "$ASAN_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" 2>&1 | tee "$ASAN_LOG"
rc=${PIPESTATUS[0]}
set -e
[ "$rc" = 0 ] && exit 0
# Should the leak checker itself still crash while it stops the threads at
# a process's end ("Tracer caught signal …", "LeakSanitizer has encountered
# a fatal error"): the tool failed, not the code under test. When that is all
# that failed, those tests run once more and must pass then. Any finding of
# the sanitizers or of a test fails at once.
failed=$(grep -c . "$ASAN_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
crashes=$(grep -c "LeakSanitizer has encountered a fatal error" "$ASAN_LOG" || true)
if [ "${failed:-0}" -gt 0 ] && [ "${crashes:-0}" -ge "$failed" ] &&
   ! grep -qE "ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|\[  FAILED  \]" "$ASAN_LOG"; then
  echo "NOTE: the leak checker crashed at the end of ${failed} test(s); running them once more."
  ctest --test-dir "$ASAN_DIR" --rerun-failed --output-on-failure -j "${JOBS:-$(nproc)}"
  exit 0
fi
echo "== the failed tests once more, their reports with function names"
ASAN_OPTIONS="${ASAN_OPTIONS//symbolize=0/symbolize=1}" \
  ctest --test-dir "$ASAN_DIR" --rerun-failed --output-on-failure -j "${JOBS:-$(nproc)}" || true
exit "$rc"
