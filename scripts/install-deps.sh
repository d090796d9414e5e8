#!/usr/bin/env bash
# Installs the Debian 12 packages pelarn builds and tests with. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libwxgtk3.2-dev libboost-dev libxerces-c-dev libopenexr-dev
  libgl-dev libglu1-mesa-dev libosmesa6-dev python3-dev pybind11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # zlib's checksum: a PNG whose chunks are damaged is refused before any decoder reads it
  zlib1g-dev
  # libpng: the PNG writer drives it itself, to refuse a save short of memory
  libpng-dev
  xvfb xauth libxml2-utils
  # exrheader, exrmaketiled and convert: the image-file tests check files against them
  openexr imagemagick
  # msgfmt compiles the message catalogs; xgettext and msgmerge keep them up to date
  gettext
  # the toolkit's own translations: its stock buttons and dialogs in the chosen language
  wx3.2-i18n
  # a Japanese font: without one the Japanese texts are drawn as wide boxes of code
  # points, and the window tests that check labels are whole measure those
  fonts-ipafont-gothic
  # a window manager: the window tests run their restarts and placements under one
  # as well as on the bare display
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: run as root to install the missing packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
