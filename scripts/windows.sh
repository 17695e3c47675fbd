#!/usr/bin/env bash
# Builds the game for Windows x64 on Debian 12 and packs it:
#
#   bash scripts/windows.sh      # writes build-windows/vexlo-race-windows-x64.zip
#
# The zip holds vexlo-race.exe, replay.exe, data/, LICENSE, README.txt and
# the licences of the libraries linked in (licenses/); every library is
# linked statically, so there is no DLL to ship.
#
# Everything comes from Debian: the mingw-w64 cross compiler, and SDL2,
# SDL2_mixer and libopenmpt built for Windows from Debian's own source
# packages (scripts/windows-libraries.sh), once per machine, into its cache
# folder (~/.cache/vexlo-race/windows-libraries, or VEXLO_CACHE_DIR). The
# game is the preset "windows" of CMakePresets.json; WINDOWS_BUILD_DIR
# builds elsewhere than build-windows/, and WINDOWS_CMAKE_ARGS is added to
# the configure line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/presets.sh"
no_arguments "usage: scripts/windows.sh (no arguments; into build-windows/, or WINDOWS_BUILD_DIR)" "$@"
out=${WINDOWS_BUILD_DIR:-$root/build-windows}

bash "$root/scripts/setup-windows.sh"
deps=$(bash "$root/scripts/windows-libraries.sh" "$machine_cache/windows-libraries")

configure_preset windows "$out/cmake" -DVEXLO_WINDOWS_DEPS="$deps" \
  -DVEXLO_WINDOWS_ZIP="$out/vexlo-race-windows-x64.zip" ${WINDOWS_CMAKE_ARGS:-}
build_folder "$out/cmake"
echo "packed $out/vexlo-race-windows-x64.zip: $(du -b "$out/vexlo-race-windows-x64.zip" | cut -f1) bytes"
