#!/usr/bin/env bash
# Runs every benchmark program built from bench/ (build/bench/bench_*), one after another.
set -uo pipefail
build=${1:-build}
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
