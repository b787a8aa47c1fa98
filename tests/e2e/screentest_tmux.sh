#!/usr/bin/env bash
# Starts screentest in a detached tmux session at 80x25, sends keys and a mouse click, reads
# the pane, shrinks and enlarges the window, and checks after a normal end, Ctrl-C and SIGTERM
# that the terminal is as before: same stty settings, no alternate screen, no mouse reporting,
# cursor shown; after Ctrl-C the program's last screen stays in the terminal.
# Usage: screentest_tmux.sh /path/to/screentest
set -euo pipefail
bin=$1
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

# Checks the terminal after the program ended with the expected status.
check_restored() {
  local status=$1 settings=$2
  wait_for "exit=$status"
  wait_for -not "ZAM screen test"
  check_terminal_restored "$settings"
}

tmux_start e2e 25

# 1. The picture, keys, a click, a too-small terminal, then ESC.
run "clear; $bin; echo exit=\$?; stty -a > $work/after_esc"
wait_for "ZAM screen test"
pane | grep -qF "╔═" || fail "no double-line frame"
pane | grep -qF "░░▒▒▓▓██" || fail "no shades and blocks"
pane | grep -qF "▀ ▄ ▌ ▐ ■" || fail "no half blocks"
[ "$(flag alternate_on)" = 1 ] || fail "not on the alternate screen"
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "SGR mouse mode not on"
keys a
wait_for "1E61"
keys F1 C-Left BTab M-x Up
wait_for "1E61 3B00 7300 0F00 2D00 4800"
tm send-keys -t e2e -l $'\e[<0;11;6M'
tm send-keys -t e2e -l $'\e[<0;11;6m'
wait_for "click at column 10 row 5 left"
tm resize-window -t e2e -x 60 -y 20
wait_for "Please enlarge it."
tm resize-window -t e2e -x 80 -y 25
wait_for "ZAM screen test"
wait_for -not "Please enlarge it."
pane | grep -qF "1E61 3B00 7300" || fail "the picture did not come back whole"
keys Escape
check_restored 0 "$work/after_esc"

# 2. Ctrl-C ends the program like Ctrl-Break, and like its other ends leaves its last screen
# on the terminal's own: the keys it echoed stand above the exit status. (An interactive shell
# would drop the rest of the line when its child dies of SIGINT; the inner shell traps it.)
run "clear; bash -c 'trap : INT; $bin; echo exit=\$?; stty -a > $work/after_int'"
wait_for "ZAM screen test"
keys q
wait_for "1071"
keys C-c
wait_for "exit=130"
check_terminal_restored "$work/after_int"
pane | grep -B30 "exit=130" | grep -qF "Press keys or click." || fail "the last screen is not kept"
pane | grep -B30 "exit=130" | grep -qF "1071" || fail "the last screen is not the one left"

# 3. SIGTERM from outside.
run "clear; sh -c 'echo \$\$ > $work/pid; exec $bin'; echo exit=\$?; stty -a > $work/after_term"
wait_for "ZAM screen test"
kill -TERM "$(cat "$work/pid")"
check_restored 143 "$work/after_term"

echo "PASS"
