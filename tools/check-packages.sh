#!/usr/bin/env bash
# Checks the Debian packages the build needs; installs missing ones when run as root,
# otherwise prints the exact apt-get line and fails.
# Usage: tools/check-packages.sh [extra-package ...]
set -euo pipefail
need=(cmake g++ make libncurses-dev libgtest-dev libgmock-dev tmux "$@")
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
