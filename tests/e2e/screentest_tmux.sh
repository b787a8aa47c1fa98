#!/usr/bin/env bash
# Starts screentest in a detached tmux session at 80x25, sends keys and a mouse click, reads
# the pane, shrinks and enlarges the window, and checks after a normal end, Ctrl-C and SIGTERM
# that the terminal is as before: same stty settings, no alternate screen, no mouse reporting,
# cursor shown.
# Usage: screentest_tmux.sh /path/to/screentest
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="zam-e2e-$$"
export LANG=C.UTF-8

tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

pane() { tm capture-pane -p -t e2e; }
fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  pane 2>/dev/null || true
  exit 1
}
# Waits up to 10 s for a text to appear on (or, with -not, to leave) the pane.
wait_for() {
  local want=present
  if [ "$1" = -not ]; then want=absent; shift; fi
  for ((i = 0; i < 100; i++)); do
    if pane | grep -qF -- "$1"; then
      [ $want = present ] && return 0
    else
      [ $want = absent ] && return 0
    fi
    sleep 0.1
  done
  fail "'$1' is not $want on the screen"
}
flag() { tm display-message -p -t e2e "#{$1}"; }
run() { tm send-keys -t e2e -l "$1"; tm send-keys -t e2e Enter; }

# Checks the terminal after the program ended with the expected status.
check_restored() {
  local status=$1 settings=$2
  wait_for "exit=$status"
  wait_for -not "ZAM screen test"
  [ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
  [ "$(flag mouse_any_flag)" = 0 ] || fail "mouse reporting left on"
  [ "$(flag mouse_sgr_flag)" = 0 ] || fail "SGR mouse mode left on"
  [ "$(flag cursor_flag)" = 1 ] || fail "cursor left hidden"
  for ((i = 0; i < 50; i++)); do [ -s "$settings" ] && break; sleep 0.1; done
  diff "$work/before" "$settings" || fail "terminal settings differ after exit=$status"
}

# The sanitizer settings of the test run reach the program through the clean environment.
asan="ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-}"
tm new-session -d -s e2e -x 80 -y 25 \
  "env -i PATH=$PATH HOME=$work TERM=screen-256color LANG=C.UTF-8 PS1='$ ' $asan bash --norc --noprofile"
tm set-option -t e2e window-size manual >/dev/null
run "stty -a > $work/before"
for ((i = 0; i < 50; i++)); do [ -s "$work/before" ] && break; sleep 0.1; done

# 1. The picture, keys, a click, a too-small terminal, then ESC.
run "clear; $bin; echo exit=\$?; stty -a > $work/after_esc"
wait_for "ZAM screen test"
pane | grep -qF "╔═" || fail "no double-line frame"
pane | grep -qF "░░▒▒▓▓██" || fail "no shades and blocks"
pane | grep -qF "▀ ▄ ▌ ▐ ■" || fail "no half blocks"
[ "$(flag alternate_on)" = 1 ] || fail "not on the alternate screen"
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "SGR mouse mode not on"
tm send-keys -t e2e a
wait_for "1E61"
tm send-keys -t e2e F1 C-Left BTab M-x Up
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
tm send-keys -t e2e Escape
check_restored 0 "$work/after_esc"

# 2. Ctrl-C ends the program like Ctrl-Break. (An interactive shell would drop the rest of
# the line when its child dies of SIGINT; the inner shell traps it and goes on.)
run "clear; bash -c 'trap : INT; $bin; echo exit=\$?; stty -a > $work/after_int'"
wait_for "ZAM screen test"
tm send-keys -t e2e C-c
check_restored 130 "$work/after_int"

# 3. SIGTERM from outside.
run "clear; sh -c 'echo \$\$ > $work/pid; exec $bin'; echo exit=\$?; stty -a > $work/after_term"
wait_for "ZAM screen test"
kill -TERM "$(cat "$work/pid")"
check_restored 143 "$work/after_term"

echo "PASS"
