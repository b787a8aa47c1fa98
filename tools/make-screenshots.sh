#!/usr/bin/env bash
# Makes the README's pictures: each key script tools/shots/PROGRAM[-WHAT].keys runs PROGRAM on a
# new demo machine through the screenshot tool, which writes every shot of the script as
# SHOT.png and SHOT.txt into the output folder.
# Usage: tools/make-screenshots.sh BIN_FOLDER OUT_FOLDER
set -euo pipefail
bin=$1
out=$2
scripts=$(cd "$(dirname "$0")" && pwd)/shots
for script in "$scripts"/*.keys; do
  name=$(basename "$script" .keys)
  # The host's MONO, BW and HIREZ would reach the program's DOS environment and change its
  # screens.
  env -u MONO -u BW -u HIREZ "$bin/screenshot" --script "$script" --out "$out" "${name%%-*}"
done
