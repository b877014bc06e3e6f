#!/usr/bin/env bash
# Installs the Debian packages that building and testing the installer need,
# when any is missing. On a machine that has them all it does nothing and
# needs no network.
set -euo pipefail

BUILD_PACKAGES="cmake make g++ gcc libgtest-dev libmotif-dev libxpm-dev libxmu-dev libxt-dev libxext-dev"
TEST_PACKAGES="libxtst-dev xvfb mwm xfonts-base fonts-urw-base35 x11-apps x11-utils imagemagick bzip2 tar util-linux xdotool locales"
FUZZ_PACKAGES="clang libclang-rt-14-dev"

wanted="$BUILD_PACKAGES $TEST_PACKAGES"
[ "${TRINST_FUZZ:-0}" = 1 ] && wanted="$wanted $FUZZ_PACKAGES"

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Error: not root and no sudo; install:$missing" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086
if ! $SUDO apt-get install -y --no-install-recommends $missing; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends $missing
fi
