#!/usr/bin/env bash
# The package check that `make run` and `make test` start with: silent with status 0 when
# everything is installed; for a missing package, as a user who cannot install, the exact
# apt-get line on stderr and status 1 (as root it would install, which a test must not do).
# `make run` asks only for what building and running needs: on a machine with just those
# packages its check passes while the test check names exactly GoogleTest, tmux, tgt and the
# rest; and the build configures without GoogleTest and still offers the programs.
# Usage: check_packages_test.sh /path/to/check-packages.sh SOURCE_DIR
set -uo pipefail
check=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

for set in run test; do
  out=$(bash "$check" $set 2>&1) || fail "$set: status $? with every package installed: $out"
  [ -z "$out" ] || fail "$set: output with every package installed: $out"
done

as_user=(bash)
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || exit 77  # no way to drop root: skipped
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups bash)
fi
err=$(cd / && "${as_user[@]}" "$check" run zam-no-such-package 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "status $status for a missing package"
grep -qxF "Install them with: sudo apt-get install -y zam-no-such-package" <<<"$err" ||
  fail "no exact apt-get line: $err"

# A machine with only what running needs: dpkg-query knows nothing else.
mkdir "$work/fake"
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/bin/sh
for p in cmake g++ make libncurses-dev libiscsi-dev libpng-dev zlib1g-dev; do
  [ "$3" = "$p" ] && { printf 'install ok installed'; exit 0; }
done
exit 1
FAKE
chmod 755 "$work/fake/dpkg-query"
chmod 755 "$work"
(cd / && PATH=$work/fake:$PATH "${as_user[@]}" "$check" run) >"$work/out" 2>&1 ||
  fail "run: a machine with the run packages fails: $(cat "$work/out")"
err=$(cd / && PATH=$work/fake:$PATH "${as_user[@]}" "$check" test 2>&1 >/dev/null)
grep -qxF "Missing packages: libgtest-dev libgmock-dev tmux tgt libiscsi-bin mandoc aspell aspell-en console-data python3-jsonschema" <<<"$err" ||
  fail "test: not the test tools: $err"

# Without GoogleTest the build still configures and offers the programs' target.
cmake -S "$source_dir" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DZAM_BENCH=OFF \
  >"$work/configure" 2>&1 || fail "no configuration without GoogleTest: $(cat "$work/configure")"
grep -qF "GoogleTest not found: the tests are not built" "$work/configure" ||
  fail "no note on the missing tests: $(cat "$work/configure")"
targets=$(cmake --build "$work/build" --target help 2>&1)
for t in programs zamprep zamutil dwellset qtape tapehost vxdemo screentest; do
  grep -qx "\.\.\. $t" <<<"$targets" || fail "no target $t without GoogleTest"
done
grep -q "_test$" <<<"$targets" && fail "test targets without GoogleTest"
echo PASS
