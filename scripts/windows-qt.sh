#!/usr/bin/env bash
# Qt for Windows, built once per machine and kept: Debian 12's own qt6-base
# source (the version of the host's moc, rcc and uic, which the cross build
# runs), built static with mingw-w64 and only what Rampolo uses, installed
# into a cache outside the clone keyed by the version and these options.
# Prints the installed prefix. A second run finds it and returns at once.
# Usage: scripts/windows-qt.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/debian_source.sh

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools | sed 's/[+~-].*//')
options=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  # Debian's source leaves out wintab.h for its licence; Direct2D is not used.
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF
  -DFEATURE_icu=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_libjpeg=OFF
)
# Two places where Qt 6.4's Windows platform plugin uses what this
# configuration leaves out, each made to ask first: its dynamic OpenGL
# loader (OpenGL is not built) and the DirectWrite font database, which Gui
# builds only with Direct2D (the plugin's default is the GDI one anyway).
fix_qt_source() { # fix_qt_source SOURCE_DIR
  local plugin=$1/src/plugins/platforms/windows
  sed -i '/^static inline bool isSoftwareGl()$/,/^}$/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$plugin/qwindowswindow.cpp"
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$plugin/qwindowsintegration.cpp"
}
key=$(printf '%s\n' "$version" "${options[@]}" "$(declare -f fix_qt_source)" "$(sha256sum cmake/mingw-w64-x86_64.cmake)" |
  sha256sum | cut -c1-12)
cache=${RAMPOLO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rampolo}
prefix=$cache/qt-$version-mingw-static-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

work=$cache/qt-build-$key
rm -rf "$work" "$prefix" && mkdir -p "$work"
start=$(date +%s)
src=$(debian_source qt6-base "$work")
[ -n "$src" ] || { echo "Debian's qt6-base source could not be fetched" >&2; exit 1; }
fix_qt_source "$src"
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >"$work/configure.log" 2>&1 ||
  { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -- -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "Qt $version for Windows built in $(( $(date +%s) - start )) s" >"$prefix/.complete"
cat "$prefix/.complete" >&2
rm -rf "$work"
echo "$prefix"
