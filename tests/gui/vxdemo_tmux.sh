#!/usr/bin/env bash
# Drives vxdemo's second part in a real terminal (tmux, 80x25) with keys and SGR mouse
# reports: the menu, the help viewer (F1, PgDn), the control panel (F9), the option field
# chosen with two clicks; then leaves and checks that the terminal is as before and that it
# read its texts from beside the program and wrote nothing in the folder it was started in;
# last, a run with keys played back from the /K: switch, and one with HIREZ=TRUE on 50 rows.
# Usage: vxdemo_tmux.sh /path/to/vxdemo
set -euo pipefail
bin=$1
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/tmux_session.sh"

# The program and its files in a folder of their own, its menu text changed there; started
# from another folder that holds a file named like its resource file: the program shows the
# texts from beside itself and changes neither folder.
mkdir "$work/bin" "$work/here"
cp "$bin" "$(dirname "$bin")/VXDEMO.HLP" "$work/bin/"
sed 's/"Dialog icons       "/"Dialog icons here  "/' "$(dirname "$bin")/VXDEMO.MNU" >"$work/bin/VXDEMO.MNU"
cp "$work/bin/VXDEMO.MNU" "$work/menu.expected"
bin=$work/bin/vxdemo
echo keep > "$work/here/VXDEMO.MNU"
tmux_start demo 25

run "clear; cd $work/here && $bin; echo exit=\$?; stty -a > $work/after"
wait_for "Title styles"
for page in "The ten border sets" "Text output"; do
  keys Enter
  wait_for "$page"
done
keys Enter
wait_for "Part two"
wait_for "Dialog icons here"
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "SGR mouse mode not on"

# F1: the help page and its second sub-page; ESC closes the viewer.
keys F1
wait_for "The demonstration menu"
wait_for "Help page 1 of 2"
keys PageDown
wait_for "More keys"
keys Escape
wait_for -not "Help!"

# F9: the control panel, its keyboard screen, and back out.
keys F9
wait_for "Select The Control Panel Category."
keys K Enter
wait_for "Play Delay=   500"
keys Escape
wait_for "Select The Control Panel Category."
keys Escape
wait_for -not "Select The Control Panel Category."
wait_for "Dialog icons"

# Straight after the panel, two clicks on "Option field" (row 10): the first moves the bar,
# the second chooses (the menu is back in its own loop, so a click is not taken as Enter).
click 35 10
pane | grep -qF "Space opens the list" && fail "the first click chose the item"
click 35 10
wait_for "Space opens the list"
keys Enter
wait_for "You chose Blue"
keys Enter
wait_for -not "You chose Blue"

# Out of part two and the demo.
keys Escape
wait_for "Title styles"
keys Escape
wait_for "exit=0"
check_terminal_restored "$work/after"
[ "$(ls "$work/here")" = VXDEMO.MNU ] || fail "files written where it was started: $(ls "$work/here")"
[ "$(cat "$work/here/VXDEMO.MNU")" = keep ] || fail "VXDEMO.MNU of the current folder changed"
cmp -s "$work/bin/VXDEMO.MNU" "$work/menu.expected" || fail "VXDEMO.MNU beside the program changed"

# The command line reaches the library: /K: plays the keys file back (three pages, then F9).
printf '\r\r\r\0\x43' > "$work/here/DEMO.KYS"
run "clear; $bin /K:DEMO /D:50; echo exit=\$?"
wait_for "Select The Control Panel Category."
keys Escape
wait_for "Dialog icons"
keys Escape
wait_for "Title styles"
keys Escape
wait_for "exit=0"

# HIREZ=TRUE from the host reaches the library: 50 rows, the status line on the last one.
tm resize-window -t demo -x 80 -y 50
run "clear; HIREZ=TRUE $bin; echo exit=\$?"
wait_for "Title styles"
[ "$(pane | sed -n 50p)" = " Enter=next page  D=drag window  M=move window                          Esc=end" ] ||
  fail "the status line is not on row 50"
keys Escape
wait_for "exit=0"
echo "PASS"
