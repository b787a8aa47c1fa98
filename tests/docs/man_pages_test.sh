#!/usr/bin/env bash
# The manual pages: every page lints clean (mandoc -T lint, warnings and errors; references to
# pages not installed yet are only style notes), there is one for each program a user runs and
# one for the machine file, and that one names every key the machine file's readers know.
# Usage: man_pages_test.sh MANDOC SOURCE_DIR
set -uo pipefail
mandoc=$1
src=$2
man=$src/docs/man
fail() {
  echo "FAIL: $*"
  exit 1
}

for page in zamprep.1 zamutil.1 dwellset.1 qtape.1 tapehost.1 zam.ini.5; do
  [ -f "$man/$page" ] || fail "no page $page"
done
out=$("$mandoc" -T lint -W warning "$man"/*.[15] 2>&1) || fail "lint: $out"
[ -z "$out" ] || fail "lint: $out"

# The keys as the readers list them.
source "$(dirname "$0")/config_keys.sh"
keys=$(config_keys "$src")
[ "$(wc -w <<<"$keys")" -gt 30 ] || fail "found only these keys in the sources: $keys"
# The names before "=" in the tags of the key lists ("vendor, product, revision = text").
tags=$("$mandoc" -T ascii "$man/zam.ini.5" | col -b | sed -nE 's/^     ([a-z][a-z_0-9, .]*) = .*/\1/p' |
  tr ', ' '\n\n')
for key in $keys; do
  grep -qx "$key" <<<"$tags" || fail "zam.ini(5) has no entry for the key $key"
done
echo PASS
