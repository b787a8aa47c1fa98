#!/usr/bin/env bash
# Starts the suite's main program, the formatter ZAMPREP (else the block utility, else the
# screen test program, in a build that lacks it). ZAMPREP ends with status 3 when it restarted
# the machine after a format: for `make run` that is a normal end.
bin=${1:-build/bin}
for p in zamprep zamutil screentest; do
  if [ -x "$bin/$p" ]; then
    "$bin/$p"
    status=$?
    if [ "$p" = zamprep ] && [ $status -eq 3 ]; then exit 0; fi
    exit $status
  fi
done
echo "no program has been built in $bin" >&2
exit 1
