#!/usr/bin/env bash
# Installs, with apt-get, whatever of Rampolo's build and test packages is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  liblcms2-dev libxcb-randr0-dev libsystemd-dev nlohmann-json3-dev libcli11-dev
  help2man bash-completion groff-base
  qt6-base-dev libgl-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  argyll colord-data libcolord-dev edid-decode
  clang-14 libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev xdg-utils systemd libglib2.0-bin
  locales
  qt6-wayland weston
  libwayland-dev libwayland-bin wayland-protocols libwlroots-dev sway
  xvfb xauth x11-utils imagemagick xdotool
  dbus at-spi2-core python3-pyatspi python3-gi python3-dbus
  gnumeric
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils colord gammastep
  g++-mingw-w64-x86-64-posix wine wine64 nsis fonts-wine xclip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale with a decimal comma, so the tests can show that numbers keep their full stop.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ]; then localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true; fi
fi
