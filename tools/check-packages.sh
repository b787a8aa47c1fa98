#!/usr/bin/env bash
# Checks the Debian packages a command needs; installs missing ones when run as root,
# otherwise prints the exact apt-get line and fails.
#   run   what building and running the programs needs (make run, make install)
#   test  that and what the tests and benchmarks need besides (make test, make bench)
# Usage: tools/check-packages.sh run|test [extra-package ...]
set -euo pipefail
run_packages=(cmake g++ make libncurses-dev libiscsi-dev libpng-dev zlib1g-dev)
test_packages=(libgtest-dev libgmock-dev tmux tgt libiscsi-bin mandoc aspell aspell-en console-data
  python3-jsonschema)
case ${1:-} in
  run) need=("${run_packages[@]}") ;;
  test) need=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 run|test [extra-package ...]" >&2
    exit 2
    ;;
esac
shift
need+=("$@")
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
