#!/usr/bin/env bash
# The README and the pages under docs/: the README's key tables name every key the machine
# file's readers know, and every relative link and picture of these pages leads to a file
# that exists (pages moved or renamed leave no dead link behind).
# Usage: readme_test.sh SOURCE_DIR
set -uo pipefail
src=$1
fail() {
  echo "FAIL: $*"
  exit 1
}

source "$(dirname "$0")/config_keys.sh"
keys=$(config_keys "$src")
[ "$(wc -w <<<"$keys")" -gt 30 ] || fail "found only these keys in the sources: $keys"
# The names in backquotes in the first cell of the README's table rows ("| `vendor`, ...").
named=$(sed -nE 's/^\| ([^|]*)\|.*/\1/p' "$src/README.md" | grep -oE '`[a-z_0-9]+`' | tr -d '`')
for key in $keys; do
  grep -qx "$key" <<<"$named" || fail "README.md has no table row for the machine-file key $key"
done

status=0
for page in "$src/README.md" "$src"/docs/*.md; do
  folder=$(dirname "$page")
  # Markdown links and pictures: ](target), without web addresses and in-page anchors.
  while read -r target; do
    path=${target%%#*}
    [ -e "$folder/$path" ] || {
      echo "FAIL: ${page#"$src"/} links to $target, which does not exist"
      status=1
    }
  done < <(grep -oE '\]\([^)#][^)]*\)' "$page" | sed -E 's/^\]\(//; s/\)$//' |
    grep -vE '^[a-z]+:')
done
[ $status -eq 0 ] || exit 1
echo PASS
