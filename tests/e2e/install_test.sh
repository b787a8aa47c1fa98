#!/usr/bin/env bash
# `make install` into a staging folder (DESTDIR) gives a tree that works: the programs in bin,
# their resource and help files in share/zam, the manual pages in share/man; every installed
# program answers --version, and the installed zamprep, started in a terminal (tmux) from
# another folder, finds its texts, its help and ZAMPREP.MO in share/zam and shows the Drives
# menu of the demo machine.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

dest=$work/stage
DESTDIR=$dest cmake --install "$build" --prefix /opt/zam >"$work/install.log" 2>&1 ||
  fail "install: $(cat "$work/install.log")"
root=$dest/opt/zam
for p in zamprep zamutil dwellset qtape tapehost vxdemo screentest; do
  [ -x "$root/bin/$p" ] || fail "bin/$p not installed"
  "$root/bin/$p" --version </dev/null | grep -q "^$p (ZAM suite) " || fail "installed $p --version"
done
for f in ZAMPREP.MNU ZAMPREP.HLP ZAMPREP.MO DWELLSET.MNU VXDEMO.MNU VXDEMO.HLP; do
  [ -s "$root/share/zam/$f" ] || fail "share/zam/$f not installed"
  [ -e "$root/bin/$f" ] && fail "$f installed beside the programs"
done
for page in man1/zamprep.1 man1/zamutil.1 man1/dwellset.1 man1/qtape.1 man1/tapehost.1 \
  man5/zam.ini.5; do
  [ -s "$root/share/man/$page" ] || fail "share/man/$page not installed"
done
# Nothing but the staging tree was written.
[ -z "$(find "$dest" -mindepth 1 -maxdepth 1 ! -name opt)" ] || fail "installed outside the prefix"

mkdir "$work/here"
tmux_start installed 25
run "clear; cd $work/here && $root/bin/zamprep; echo exit=\$?"
wait_for "ZAMPREP"
keys Enter
wait_for "Drives"
pane | grep -qF "Could not Access" && fail "ZAMPREP.MO not found in share/zam"
keys F1
wait_for "The Drives Menu"
keys Escape
keys Escape
wait_for "exit=0"
[ -z "$(ls -A "$work/here")" ] || fail "files left in the current folder: $(ls -A "$work/here")"
echo PASS
