#!/usr/bin/env bash
# Starts the suite's main program: the formatter once it is built, else the block utility,
# else the screen test program.
bin=${1:-build/bin}
for p in zamprep zamutil screentest; do
  if [ -x "$bin/$p" ]; then exec "$bin/$p"; fi
done
echo "no program has been built in $bin" >&2
exit 1
