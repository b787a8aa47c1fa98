#!/usr/bin/env bash
# Every program answers --help and --version before anything else: without a terminal, with
# exit status 0, touching neither the demo machine's home nor the current folder, whatever
# DOS switches stand beside them; the help names the program's own switches. A wrong `--`
# option and an error end name the program as it was typed.
# Usage: help_version_test.sh BIN_DIR VERSION
set -uo pipefail
bin=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export ZAM_HOME=$work/home
unset ZAM_CONFIG
mkdir "$work/here"
cd "$work/here" || exit 1

# program and the words its help must hold
declare -A words=(
  [zamprep]="/HI /M /KEEPSCREEN /DBUG /K:FILE /D:MS /S:FILE --scan --unit --partition --listing --json --map --remap --yes"
  [zamutil]="block"
  [dwellset]="/LS /HI /M /KEEPSCREEN /D:N /K:FILE"
  [qtape]="/P /P:HH 60h"
  [tapehost]="init status units select rewind write read mark erase unload call --length"
  [vxdemo]="/K:FILE /D:MS /S:FILE HIREZ"
  [screentest]="ESC"
)
for p in "${!words[@]}"; do
  for args in "--help" "/HI --help" "--version" "3 --version --help"; do
    out=$("$bin/$p" $args </dev/null 2>"$work/err")
    status=$?
    [ $status -eq 0 ] || fail "$p $args: status $status"
    [ -s "$work/err" ] && fail "$p $args: wrote on stderr: $(cat "$work/err")"
    case $args in
      *--version*) [ "$out" = "$p (ZAM suite) $version" ] || fail "$p $args: '$out'" ;;
      *)
        head -1 <<<"$out" | grep -qE "^usage: $p( |\$)" || fail "$p $args: no usage line: $out"
        for w in ${words[$p]} --help --version; do
          grep -qF -- "$w" <<<"$out" || fail "$p --help does not name $w"
        done
        ;;
    esac
  done
done
[ -e "$ZAM_HOME" ] && fail "the demo machine was made"
[ -z "$(ls -A "$work/here")" ] || fail "files left in the current folder: $(ls -A "$work/here")"

# A wrong `--` option: one line naming the program as typed, status 1, nothing started.
ln -s "$bin/zamutil" "$work/zu"
err=$("$work/zu" --frobnicate 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "zu --frobnicate: status not 1"
[ "$err" = "zu: unknown option --frobnicate; see zu --help" ] || fail "zu --frobnicate: '$err'"

# An error end of the program names it as typed too, not by its DOS name.
printf '[bogus]\n' >"$work/bad.ini"
for p in zamutil zamprep dwellset; do
  ln -sf "$bin/$p" "$work/my$p"
  err=$(ZAM_CONFIG=$work/bad.ini "$work/my$p" </dev/null 2>&1 >/dev/null)
  status=$?
  [ $status -eq 1 ] || fail "my$p with a bad machine file: status $status"
  [ "$err" = "my$p: $work/bad.ini:1: unknown section [bogus]" ] || fail "my$p: '$err'"
done
err=$(ZAM_CONFIG=$work/bad.ini "$bin/qtape" 3 2>&1 >/dev/null)
[ "$err" = "qtape: $work/bad.ini:1: unknown section [bogus]" ] || fail "qtape: '$err'"
echo PASS
