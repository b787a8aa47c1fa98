#!/usr/bin/env bash
# Drives ZAMPREP in a real terminal (tmux, 80x25) on a fresh demo machine: the about box, the
# Drives menu, a drive's menus, a verify scan of a partition with its listing, its help page
# (F1), the control panel (F9), back out of every menu, the normal end, and the terminal as it
# was before.
# Usage: zamprep_tmux.sh /path/to/zamprep /path/to/resources
set -euo pipefail
bin=$1
resources=$2
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_session.sh"

press() { keys "$@"; sleep 0.4; }

mkdir -p "$work/bin"
cp "$bin" "$work/bin/zamprep"
cp "$resources/ZAMPREP.MNU" "$resources/ZAMPREP.HLP" "$resources/ZAMPREP.MO" "$work/bin/"
tmux_start demo 25

run "clear; cd $work && ./bin/zamprep; echo exit=\$?; stty -a > $work/after"
wait_for "Version 3.36.2"
wait_for "<RETURN>=Start"
press Enter
wait_for "Drives"
wait_for "ZAMSIM  DEMO DISK BAD   1.00"
wait_for "ZAMSIM  DEMO MO 650 S   1.00"
wait_for "ZAMSIM  DEMO MO 230 M   1.00"
pane | grep -q "Could not Access" && fail "the device kind file beside the program was not found"
pane | grep -q "DEMO TAPE" && fail "a tape is offered as a drive"

press 2
wait_for "Format Options"
wait_for "Drive Two - ZAMSIM  :  choose an option."
press 2
wait_for "Scan Options"
wait_for "Verify Scan"
# A verify scan of partition 1, scan only, with a listing; the bad blocks are kept.
press 3
wait_for "Scan Area"
press 2
wait_for "Partitions"
press 1
wait_for "Reassign the bad blocks"
press 1
wait_for "Write a listing"
press 2
wait_for "Name of the listing file"
keys -l "scan.lst"
press Enter
wait_for "Scan complete.  Press a key."
wait_for "Errors     │         5 │"
press Enter
wait_for "The scan found bad blocks."
press Escape
wait_for "surface scans.  ESC returns"
grep -q "^Partition   1, Block# 5003   - V"$'\r'"\$" "$work/SCAN.LST" ||
  fail "the listing lacks block 5003: $(cat -A "$work/SCAN.LST" 2>&1 | head -30)"
press F1
wait_for "Help!"
wait_for "lets the drive check every block by itself"
press Escape
wait_for -not "Help!"
press F9
wait_for "Control Panel"
press Escape
wait_for -not "Control Panel"
press Escape
wait_for -not "Verify Scan"
press 1
wait_for "Restore Saved Settings"
press Escape
press Escape
wait_for -not "Format Options"
wait_for "Choose a drive"

# The optical drive of kind S: its medium is locked in and released again.
press 3
wait_for "Drive Three - ZAMSIM  :  choose an option."
press Escape
wait_for -not "Format Options"
press Escape
wait_for "exit=0"
check_terminal_restored "$work/after"
echo "PASS"
