#!/usr/bin/env bash
# Makes the README's pictures: each key script tools/shots/PROGRAM[-WHAT].keys runs PROGRAM on a
# new demo machine through the screenshot tool, which writes every shot of the script as
# SHOT.png and SHOT.txt into the output folder. A script that shows screens the build does not
# have yet names the source file they come with in a line "# needs: FILE" (from the top of the
# source tree); until that file exists the script is passed over with a note.
# Usage: tools/make-screenshots.sh BIN_FOLDER OUT_FOLDER
set -euo pipefail
bin=$1
out=$2
source_tree=$(cd "$(dirname "$0")/.." && pwd)
for script in "$source_tree"/tools/shots/*.keys; do
  name=$(basename "$script" .keys)
  missing=
  while read -r needed; do
    [ -e "$source_tree/$needed" ] || missing=$needed
  done < <(sed -n 's/^# needs: *//p' "$script")
  if [ -n "$missing" ]; then
    echo "make-screenshots: $name.keys passed over until $missing exists" >&2
    continue
  fi
  # The host's MONO, BW and HIREZ would reach the program's DOS environment and change its
  # screens.
  env -u MONO -u BW -u HIREZ "$bin/screenshot" --script "$script" --out "$out" "${name%%-*}"
done

# The surface map of the scan from the command line: the demo machine's disk with bad blocks.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
ZAM_HOME=$home env -u ZAM_CONFIG "$bin/zamprep" --scan verify --unit 0.1 --map "$out/scan-map.png" \
  >/dev/null || [ $? -eq 1 ]
