#!/usr/bin/env bash
# Drives DWELLSET in a real terminal (tmux, 80x25) on the demo machine: selects the driver
# file, enters new bus times, confirms and writes them, then checks the file's bytes (only the
# two bytes changed), shows them again in a second run, and checks the terminal afterwards.
# Usage: dwellset_tmux.sh /path/to/dwellset /path/to/DWELLSET.MNU
set -euo pipefail
bin=$1
menu=$2
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_session.sh"

# One menu key typed, then a pause for the screen it opens.
press() { tm send-keys -t "$session" -l "$1"; sleep 0.3; }
# Replaces the text of the input field: Ctrl-Y clears it.
field() { keys C-y; keys -l "$1"; keys Enter; }
# Two bytes of a file, in decimal, from a byte offset.
bytes_at() { od -An -tu1 -j "$2" -N 2 "$1" | tr -s ' ' | sed 's/^ //'; }

mkdir -p "$work/bin"
cp "$bin" "$work/bin/dwellset"
cp "$menu" "$work/bin/DWELLSET.MNU"
driver="$work/.local/share/zam/drive_c/ZAMBIO.SYS"
tmux_start demo 25

# First run: the demo machine is made, its driver file holds 64 and 15 behind the marker.
run "clear; cd $work && ./bin/dwellset; echo exit=\$?; stty -a > $work/after"
wait_for "Bus Timing Utility"
wait_for "Type the name of the ZAM BIOS driver file"
[ -s "$driver" ] || fail "the demo machine has no driver file"
cp "$driver" "$work/original"
at=$(grep -abo ASC_INIT "$driver" | head -1 | cut -d: -f1)
[ "$(bytes_at "$driver" $((at + 10)))" = "64 15" ] || fail "unexpected bus times in the demo file"
keys Enter
wait_for "Main Menu"
press 2
wait_for "New Settings"
wait_for "Bus On Time in nanoseconds"
field 10000
wait_for "Bus Off Time in nanoseconds"
field 2550
wait_for "Bus On Time  = 10000 NS"
wait_for "Bus Off Time = 2500 NS"
press 1
wait_for -not "New Settings"
press 5
wait_for "Write the bus times to"
press 1
wait_for -not "Write the bus times to"
press 6
wait_for "exit=0"

[ "$(bytes_at "$driver" $((at + 10)))" = "80 20" ] || fail "the new times are not in the file"
cmp -l "$work/original" "$driver" | awk '{print $1}' > "$work/changed" || true
[ "$(cat "$work/changed" | tr '\n' ' ')" = "$((at + 11)) $((at + 12)) " ] ||
  fail "other bytes changed: $(cat "$work/changed" | tr '\n' ' ')"
[ "$(stat -c %s "$driver")" = "$(stat -c %s "$work/original")" ] || fail "the length changed"
diff "$work/before" "$work/after" >/dev/null || fail "terminal settings changed"

# Second run: the times read back, viewed; ESC in the main menu leaves.
run "clear; ./bin/dwellset /keepscreen; echo exit=\$?"
wait_for "Type the name of the ZAM BIOS driver file"
keys Enter
wait_for "Main Menu"
press 3
wait_for "Bus On Time =  10000  NS"
wait_for "Bus Off Time =   2500  NS"
keys Enter
wait_for -not "Press Any Key"
keys Escape
wait_for "exit=0"
echo "PASS"
