#!/usr/bin/env bash
# ZAMUTIL in a real terminal (tmux, 80x25) under a file size limit (ulimit -f): a block file
# saved over an existing one is larger than the limit allows. The write fails, the program says
# so and goes on, the old file stays whole, nothing is left beside it, and the terminal is as
# before when the program ends.
# Usage: file_limit_tmux.sh /path/to/zamutil
set -euo pipefail
bin=$1
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_session.sh"

mkdir -p "$work/c"
truncate -s 1M "$work/disk0.img"
printf '[machine]\nc = c\n[driver]\nadapters = 1\n[unit 0.0]\ntype = disk\nimage = disk0.img\n' \
  > "$work/zam.ini"
head -c 20000 /dev/urandom > "$work/c/OLD.BLK"
sum=$(md5sum < "$work/c/OLD.BLK")
tmux_start limit 25 "ZAM_CONFIG=$work/zam.ini"

# 16 KB: the old file was written before; the save of 127 blocks (65 KB) goes beyond.
run "clear; cd $work/c && (ulimit -f 16; $bin; echo exit=\$?; stty -a > $work/after)"
wait_for "7. Quit out to DOS"
keys 4
wait_for "Save or Load blocks (S/L)"
keys s
wait_for "Input Block Number"
keys 0 Enter
wait_for "Input Block Count"
keys 1 2 7 Enter
wait_for "Input Filename"
keys -l OLD.BLK
keys Enter
wait_for "Input correct (Y/N)"
keys y
wait_for "File Already Exists - Overwrite (Y/N)"
keys y
wait_for "ERROR - Writing File Failed, File not written."
[ "$(md5sum < "$work/c/OLD.BLK")" = "$sum" ] || fail "the old file was changed"
[ "$(ls -A "$work/c")" = OLD.BLK ] || fail "left beside it: $(ls -A "$work/c")"
keys Escape
wait_for "7. Quit out to DOS"
keys 7
wait_for "exit=0"
check_terminal_restored "$work/after"
echo "PASS"
