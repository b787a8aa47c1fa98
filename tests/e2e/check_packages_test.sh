#!/usr/bin/env bash
# The package check that `make run` and `make test` start with: silent with status 0 when
# everything is installed; for a missing package, as a user who cannot install, the exact
# apt-get line on stderr and status 1 (as root it would install, which a test must not do).
# Usage: check_packages_test.sh /path/to/check-packages.sh
set -uo pipefail
check=$1
fail() {
  echo "FAIL: $*"
  exit 1
}

out=$(bash "$check" 2>&1) || fail "status $? with every package installed: $out"
[ -z "$out" ] || fail "output with every package installed: $out"

as_user=(bash)
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || exit 77  # no way to drop root: skipped
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups bash)
fi
err=$(cd / && "${as_user[@]}" "$check" zam-no-such-package 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "status $status for a missing package"
grep -qxF "Install them with: sudo apt-get install -y zam-no-such-package" <<<"$err" ||
  fail "no exact apt-get line: $err"
echo PASS
