#!/usr/bin/env bash
# Windows, proven in every test run: the core, rampolo-cli, the desktop
# program, their tests and the installer built with mingw-w64 into
# build-windows/ (static: no program needs a DLL beside it), the tests run
# under Wine, rampolo-cli.exe's output for every profile compared byte for
# byte with the Linux build's, and the desktop program and its installer used
# under Wine as a person would (tests/desktop/wine_desktop.sh).
# RAMPOLO_WINDOWS_SCREENSHOTS=DIR keeps that run's screenshots in DIR.
# Usage: scripts/windows-check.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]
#        (default build and build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath -m "${1:-build}")/rampolo-cli
[ -x "$linux" ] || { echo "the Linux build's rampolo-cli is missing ($linux)" >&2; exit 1; }
root=$PWD
out=$(realpath -m "${2:-build-windows}")
deps=$out/deps
start=$(date +%s)

# LittleCMS from Debian's source package.
if [ ! -f "$deps/lib/liblcms2.a" ]; then
  source scripts/debian_source.sh
  rm -rf "$out/src" && mkdir -p "$out/src"
  src=$(debian_source lcms2 "$out/src")
  (cd "$src" && ./configure -q --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$deps" \
     --disable-shared --enable-static --without-jpeg --without-tiff --without-zlib >/dev/null &&
   make -s -j2 -C src >/dev/null && make -s -C src install >/dev/null && make -s -C include install >/dev/null &&
   mkdir -p "$deps/lib/pkgconfig" && cp lcms2.pc "$deps/lib/pkgconfig/")
fi

# GoogleTest from Debian's sources of it.
if [ ! -f "$deps/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
  cmake --build "$out/googletest" --target install >/dev/null
fi

# Qt for Windows, from this machine's cache (built there on the first run).
qt_start=$(date +%s)
qt=$(scripts/windows-qt.sh)
echo "Qt for Windows: $qt ($(( $(date +%s) - qt_start )) s)"

# The core, rampolo-cli, the desktop program, their tests and the installer.
build_start=$(date +%s)
PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DRAMPOLO_WINDOWS_DEPS="$deps;$qt" \
  -DRAMPOLO_UI=ON -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$out" >/dev/null
echo "built in $(( $(date +%s) - build_start )) s: $(cd "$out" && ls ./*.exe ./*.zip | xargs -n1 basename | tr '\n' ' ')"

# Wine, in a prefix of its own, with one persistent server for the whole run
# (without it every start pays the server's start-up), stopped at the end.
# winemenubuilder would copy the Startup folder's shortcut (keep --install)
# into this machine's own menus.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The widget tests draw through Wine's X11 driver: on an Xvfb of this run's.
source tests/desktop/servers.sh
xwork=$(mktemp -d)
start_xvfb "$xwork" -screen 0 1280x1024x24 >/dev/null
xvfb=$server_pid
stop_all() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$xwork" "${work:-}"; }
trap stop_all EXIT
if [ ! -d "$WINEPREFIX" ]; then
  wine wineboot -i >/dev/null 2>&1
  # The Windows the desktop program asks for (Wine 8 says Windows 7 by
  # default), and from fonts-wine the sans-serif face every Windows has and
  # the symbols of Wine's own window captions.
  wine winecfg /v win10 >/dev/null 2>&1
  cp /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # No window manager runs on the tests' X servers: Wine is told not to wait
  # for one at every window it hides.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi
# This prefix's server only: wineserver -k ends the one of $WINEPREFIX.
wineserver -k 2>/dev/null || true
wineserver -p
# Wine's own services start with the first program and outlive it, holding
# whatever output it had: started here, on /dev/null, they never keep
# ctest waiting for a test's output to end.
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
ctest --test-dir "$out" --output-on-failure

# The same answers as the Linux build, byte for byte.
work=$(mktemp -d)
exe=$out/rampolo-cli.exe
compared=0 differ=0
same() { # same DESCRIPTION FILE1 FILE2
  if cmp -s "$2" "$3"; then compared=$((compared + 1)); else echo "differs: $1"; differ=$((differ + 1)); fi
}
profiles=(res/samples/*.icc)
[ -d ../shared/profiles ] && while IFS= read -r f; do profiles+=("$f"); done < <(find ../shared/profiles -name '*.ic[cm]' | sort)
# wine_into FILE EXPECTED ARGS...: the Windows build's answer in FILE. Wine
# now and then adds a line of its own to a program's output; an answer that
# differs is asked for once more, and only a second difference counts.
wine_into() {
  local file=$1 expected=$2
  shift 2
  wine "$exe" "$@" >"$file" 2>&1 || true
  cmp -s "$file" "$expected" || { wine "$exe" "$@" >"$file" 2>&1 || true; }
}
for p in "${profiles[@]}"; do
  "$linux" show "$p" >"$work/l.show" 2>&1 || true
  wine_into "$work/w.show" "$work/l.show" show "$p"
  same "show $p" "$work/l.show" "$work/w.show"
  "$linux" show --json "$p" >"$work/l.json" 2>&1 || true
  wine_into "$work/w.json" "$work/l.json" show --json "$p"
  same "show --json $p" "$work/l.json" "$work/w.json"
  "$linux" export "$p" - >"$work/l.csv" 2>/dev/null || true
  wine "$exe" export "$p" - >"$work/w.csv" 2>/dev/null || true
  same "export - $p" "$work/l.csv" "$work/w.csv"
  rm -f "$work/w-file.csv"
  wine "$exe" export "$p" "$work/w-file.csv" >/dev/null 2>&1 || true
  [ -f "$work/w-file.csv" ] || : >"$work/w-file.csv"
  same "export to a file $p" "$work/l.csv" "$work/w-file.csv"
done
# A name Windows' ANSI code page cannot hold, through the tool's arguments.
cp res/samples/Bluish.icc "$work/Écran ✓ 表示.icc"
wine "$exe" export "$work/Écran ✓ 表示.icc" "$work/Écran ✓ 表示.csv" >/dev/null
"$linux" export res/samples/Bluish.icc "$work/l.csv"
same "a non-ASCII file name" "$work/l.csv" "$work/Écran ✓ 表示.csv"
# Replacing an existing export, and export --to a folder.
wine "$exe" export res/samples/Bluish.icc "$work/Écran ✓ 表示.csv" >/dev/null
same "re-export over an existing file" "$work/l.csv" "$work/Écran ✓ 表示.csv"
mkdir "$work/to"
wine "$exe" export --to "$work/to" res/samples/Bluish.icc >/dev/null
same "export --to a folder" "$work/l.csv" "$work/to/VCGT_values_Bluish.csv"

echo "compared $compared outputs with the Linux build's: $differ differ"

# The keeper, on an X server of its own, for Wine to have a display.
keeper=0
tests/display/wine_keeper.sh "$exe" "$out/windows_broadcast.exe" "$out/measuring_stand_in.exe" || keeper=1

# The desktop program and its installer, used from outside.
desktop=0
tests/desktop/wine_desktop.sh "$out" "$linux" ${RAMPOLO_WINDOWS_SCREENSHOTS:+"$RAMPOLO_WINDOWS_SCREENSHOTS"} || desktop=1
echo "$(( $(date +%s) - start )) s"
[ "$differ" -eq 0 ] && [ "$keeper" -eq 0 ] && [ "$desktop" -eq 0 ]
