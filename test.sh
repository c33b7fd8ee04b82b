#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: the
# release build, the same suites under AddressSanitizer and
# UndefinedBehaviorSanitizer, each fuzzer for a bounded time, and the
# engine, the command, the window and their tests cross-built for Windows
# and run under Wine, with the release archive (the window where a Windows
# SDK prefix is found: see wrml_find_windows_sdk in tools/setup.sh).
# WRML_SKIP_SANITIZERS=1, WRML_SKIP_FUZZ=1 or WRML_SKIP_WINDOWS=1 leave those
# steps out locally.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

wrml_install_missing
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# The preview's tests draw with a real OpenGL driver (Mesa's), on an X
# server: without a display, one of our own.
if [ -z "${DISPLAY:-}" ]; then
  source "$(dirname "$0")/tools/xvfb.sh"
  wrml_start_xvfb
  trap 'kill "$wrml_xvfb_pid" 2>/dev/null || true' EXIT
fi

step_started=$SECONDS
step_done() { echo "== $1: $((SECONDS - step_started)) s"; step_started=$SECONDS; }

echo "== release build and tests"
wrml_build "$WRML_BUILD" -DWRML_BUILD_TESTS=ON -DWRML_BUILD_BENCHMARKS=ON
(cd "$WRML_BUILD" && ctest --output-on-failure -j"$jobs" --timeout 600)
step_done "release build and tests"

if [ "${WRML_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  wrml_build "$WRML_ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWRML_SANITIZE=ON \
    -DWRML_BUILD_TESTS=ON -DWRML_BUILD_BENCHMARKS=OFF
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$WRML_ROOT/tests/sanitizer/lsan.supp:print_suppressions=0"
  (cd "$WRML_ASAN_BUILD" && ctest --output-on-failure -j"$jobs" --timeout 900)
  step_done "sanitizers"
fi

if [ "${WRML_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers, ${WRML_FUZZ_SECONDS:-60} s each"
  CXX=clang++ wrml_build "$WRML_FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWRML_BUILD_FUZZERS=ON -DWRML_FUZZ_SECONDS="${WRML_FUZZ_SECONDS:-60}" \
    -DWRML_BUILD_GUI=OFF -DWRML_BUILD_TESTS=OFF -DWRML_BUILD_BENCHMARKS=OFF
  (cd "$WRML_FUZZ_BUILD" && ctest --output-on-failure -j"$jobs" -L fuzz)
  step_done "fuzzers"
fi

if [ "${WRML_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== Windows: cross-built with mingw-w64, tests under Wine, the release archive"
  windows_sdk="$(wrml_find_windows_sdk)"
  if [ -n "$windows_sdk" ]; then
    echo "Against the Windows SDK prefix $windows_sdk"
    wrml_build "$WRML_WINDOWS_BUILD" -DCMAKE_TOOLCHAIN_FILE="$WRML_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DWRML_STATIC_RUNTIME=ON -DWRML_BUILD_GUI=ON -DWRML_WINDOWS_SDK="$windows_sdk" \
      -DWRML_BUILD_TESTS=ON -DWRML_BUILD_BENCHMARKS=OFF
    (cd "$WRML_WINDOWS_BUILD" && ctest --output-on-failure -j"$jobs" --timeout 900)
    step_done "Windows"
  else
    # The engine's fitting needs meshoptimizer built for Windows, which only the prefix has.
    echo "No Windows SDK prefix (WRML_WINDOWS_SDK, ../shared/windows-sdk or the cache of tools/windows-sdk.sh):"
    echo "the Windows build and its tests are left out."
    echo "tools/windows-sdk.sh builds the prefix from Debian's sources: about an hour on 2 cores, 20 minutes on 8."
  fi
fi
