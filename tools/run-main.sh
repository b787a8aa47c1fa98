#!/usr/bin/env bash
# Starts the suite's main program, the formatter ZAMPREP. It ends with status 3 when it
# restarted the machine after a format: for `make run` that is a normal end.
bin=${1:-build/bin}
if [ ! -x "$bin/zamprep" ]; then
  echo "run-main: $bin/zamprep has not been built" >&2
  exit 1
fi
"$bin/zamprep"
status=$?
if [ $status -eq 3 ]; then exit 0; fi
exit $status
