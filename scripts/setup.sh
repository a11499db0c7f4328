#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the demo need, when they are missing:
# with them what builds the Debian package (dpkg-dev, debhelper) and what checks it (lintian,
# hardening-check from devscripts, mandoc, appstream, desktop-file-utils, man-db), what
# installs it on a throwaway Debian 12 (mmdebstrap, apt-ftparchive from apt-utils, ip from
# iproute2 for the gateway's network namespace there), and HylaFAX's sendpage, the SNPP client
# the gateway's tests page with.
set -euo pipefail

packages=(cmake g++ make pkg-config qt6-base-dev qt6-serialport-dev qt6-svg-dev
          qt6-translations-l10n libgl-dev clang libclang-rt-14-dev clang-format-14 clang-tidy-14
          build-essential dpkg-dev debhelper lintian devscripts mandoc desktop-file-utils
          appstream man-db mmdebstrap apt-utils iproute2 hylafax-client
          # the screen reader's view: an X server, a session bus, the AT-SPI bus, a reader
          xvfb xdotool dbus-daemon dbus-bin at-spi2-core python3-pyatspi
          # Qt's accessibility switched on in Qt Test, without a screen reader
          qt6-base-private-dev)
if [[ "${RUFBLITZ_WITH_X:-0}" == 1 ]]; then
    packages+=(xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
