#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs the whole test suite,
# the browser build's tests in headless Chromium and the Windows build's
# under Wine included; then runs the code that handles memory and input once
# more under AddressSanitizer and UndefinedBehaviorSanitizer. The builds and
# the sets of tests are the presets of CMakePresets.json: "test" (build/)
# and "sanitize" (build-sanitize/); a developer runs one set alone with
# `ctest --preset NAME` (docs/testing.md). CMAKE_EXTRA_ARGS goes to the first
# build, WEB_CMAKE_ARGS to the browser build, WINDOWS_CMAKE_ARGS to the
# Windows build (build-windows/).
#
# The Windows build and the sanitized build are made in the background, at
# the lowest priority, while the tests before them run: those mostly wait
# for browsers, servers and windows, and the processor they leave is used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/presets.sh"
no_arguments "usage: scripts/test.sh (no arguments; into build/, build-web/, build-windows/ and build-sanitize/)" "$@"
build=$root/build
site=$root/build-web
windows=$root/build-windows
sanitized=$root/build-sanitize
cd "$root"

started=$(date +%s)
phase_started=$started
# phase NAME: the time the last phase took, and the next one's name.
phase() {
  local now
  now=$(date +%s)
  echo "== ($((now - phase_started)) s; $((now - started)) s in all) $1"
  phase_started=$now
}

# What runs in the background runs in a process group of its own, ended
# with this script however it ends.
background=()
stop_background() {
  local pid
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap stop_background EXIT
# in_background LOG COMMAND...: the command at the lowest priority, its
# output in LOG; its process id in $! and in background.
in_background() {
  local log=$1
  shift
  setsid nice -n 19 "$@" >"$log" 2>&1 </dev/null &
  background+=("$!")
}
# wait_for PID LOG WHAT: shows LOG and fails when the command failed. What
# is waited for no longer gives way to anything: back to the usual priority
# (where this user may raise it again).
wait_for() {
  renice -n 0 -g "$1" >/dev/null 2>&1 || true
  wait "$1" || { cat "$2" >&2; echo "test.sh: $3 failed" >&2; exit 1; }
}

phase "the packages"
bash scripts/setup.sh
bash scripts/setup-web.sh --tests
bash scripts/setup-windows.sh --tests

phase "the build (and the Windows build in the background)"
mkdir -p "$windows"
in_background "$windows/build.log" env WINDOWS_BUILD_DIR="$windows" \
  WINDOWS_CMAKE_ARGS="-DVEXLO_WERROR=ON ${WINDOWS_CMAKE_ARGS:-}" bash scripts/windows.sh
windows_build=$!
configure_preset test "$build" ${CMAKE_EXTRA_ARGS:-}
build_folder "$build"

phase "the browser build"
WEB_SITE_DIR=$site WEB_CMAKE_ARGS="-DVEXLO_WERROR=ON -DVEXLO_TESTS=ON ${WEB_CMAKE_ARGS:-}" bash scripts/web.sh --zip
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

phase "the tests (and the sanitized build in the background)"
mkdir -p "$sanitized"
in_background "$sanitized/build.log" bash -c "root='$root' && source scripts/presets.sh && configure_preset sanitize '$sanitized' && build_folder '$sanitized'"
sanitized_build=$!
ctest --preset test-but-windows

phase "the Windows tests"
wait_for "$windows_build" "$windows/build.log" "the Windows build"
tail -n 1 "$windows/build.log"
ctest --preset windows

phase "the tests again, under AddressSanitizer and UndefinedBehaviorSanitizer"
wait_for "$sanitized_build" "$sanitized/build.log" "the sanitized build"
ctest --preset sanitize
# The soak's figures.
grep -h "^soak:" "$sanitized/Testing/Temporary/LastTest.log" || true
phase "done"
