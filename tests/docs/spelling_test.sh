#!/usr/bin/env bash
# The suite's own texts are spelt right: what the resource and help files show, the manual
# pages and every program's --help. Words of neither the American nor the British dictionary
# must stand in words.txt beside this script (names, abbreviations, terms of the trade);
# upper-case words, hexadecimal figures and "$" variables are not checked. Texts quoted from
# the programs' original design keep their spelling and are not in these files' shown parts.
# Usage: spelling_test.sh ASPELL SOURCE_DIR BIN_DIR MANDOC
set -uo pipefail
aspell=$1
src=$2
bin=$3
mandoc=$4
fail() {
  echo "FAIL: $*"
  exit 1
}

texts() {
  # Resource files: the shown strings only (not the keys, key lines or comments around them).
  for f in "$src"/resources/*.MNU; do
    awk '/^(MENU|DIALOG|TEXT)_BEGIN/ { on = 1; next } /_END$/ { on = 0 }
         /^TEXT "/ { sub(/^TEXT "[^"]*"=/, ""); print; next }
         on && !/^ *(KEYS|TYPE|FORE|BACK)=/ { print }' "$f"
  done
  # Help files: the pages, without their control lines.
  grep -hv '^/[PF]:\|^<EOP>' "$src"/resources/*.HLP | sed 's|^/[CM]:||'
  for page in "$src"/docs/man/*.[15]; do "$mandoc" -T ascii "$page" | col -b; done
  for p in zamprep zamutil dwellset qtape tapehost vxdemo screentest; do "$bin/$p" --help; done
}

unknown=$(texts | sed -E 's/\$[a-z]+//g; s/\\n/ /g' |
  "$aspell" --lang=en_US list | sort -u |
  grep -vE '^[A-Z0-9_]+$|^[0-9A-F]+h$|[a-z][A-Z]|[0-9]' |
  "$aspell" --lang=en_GB list |
  grep -vxFf <(grep -v '^#' "$(dirname "$0")/words.txt"))
[ -z "$unknown" ] || fail "not in the dictionaries nor in words.txt: $(tr '\n' ' ' <<<"$unknown")"
echo PASS
