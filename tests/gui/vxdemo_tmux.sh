#!/usr/bin/env bash
# Drives vxdemo's second part in a real terminal (tmux, 80x25) with keys and SGR mouse
# reports: the menu, the help viewer (F1, PgDn), the control panel (F9), the option field
# chosen with two clicks; then leaves and checks that the terminal is as before.
# Usage: vxdemo_tmux.sh /path/to/vxdemo
set -euo pipefail
bin=$1
work=$(mktemp -d)
sock="zam-vxdemo-$$"
export LANG=C.UTF-8

tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

pane() { tm capture-pane -p -t demo; }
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
flag() { tm display-message -p -t demo "#{$1}"; }
run() { tm send-keys -t demo -l "$1"; tm send-keys -t demo Enter; }
# A left click on a screen cell (column and row from 1), as an SGR mouse report.
click() {
  tm send-keys -t demo -l $'\e[<0;'"$1;$2M"
  sleep 0.2
  tm send-keys -t demo -l $'\e[<0;'"$1;$2m"
  sleep 0.3
}

# The program lies in a copy of its folder: it writes its resource and help files beside it.
cp "$bin" "$work/vxdemo"
asan="ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-}"
tm new-session -d -s demo -x 80 -y 25 \
  "env -i PATH=$PATH HOME=$work TERM=screen-256color LANG=C.UTF-8 PS1='$ ' $asan bash --norc --noprofile"
tm set-option -t demo window-size manual >/dev/null
run "stty -a > $work/before"
for ((i = 0; i < 50; i++)); do [ -s "$work/before" ] && break; sleep 0.1; done

run "clear; cd $work && ./vxdemo; echo exit=\$?; stty -a > $work/after"
wait_for "Title styles"
for page in "The ten border sets" "Text output"; do
  tm send-keys -t demo Enter
  wait_for "$page"
done
tm send-keys -t demo Enter
wait_for "Part two"
wait_for "Dialog icons"
[ "$(flag mouse_sgr_flag)" = 1 ] || fail "SGR mouse mode not on"

# F1: the help page and its second sub-page; ESC closes the viewer.
tm send-keys -t demo F1
wait_for "The demonstration menu"
wait_for "Help page 1 of 2"
tm send-keys -t demo PageDown
wait_for "More keys"
tm send-keys -t demo Escape
wait_for -not "Help!"

# F9: the control panel, its keyboard screen, and back out.
tm send-keys -t demo F9
wait_for "Select The Control Panel Category."
tm send-keys -t demo K Enter
wait_for "Play Delay=   500"
tm send-keys -t demo Escape
wait_for "Select The Control Panel Category."
tm send-keys -t demo Escape
wait_for -not "Select The Control Panel Category."
wait_for "Dialog icons"

# The menu's key wait that ran the panel takes one more key (a click there would be Enter):
# Down and Up give the menu back its own loop with the bar on the first item.
tm send-keys -t demo Down Up
sleep 0.5
# Two clicks on "Option field" (row 10): the first moves the bar, the second chooses.
click 35 10
pane | grep -qF "Space opens the list" && fail "the first click chose the item"
click 35 10
wait_for "Space opens the list"
tm send-keys -t demo Enter
wait_for "You chose Blue"
tm send-keys -t demo Enter
wait_for -not "You chose Blue"

# Out of part two and the demo.
tm send-keys -t demo Escape
wait_for "Title styles"
tm send-keys -t demo Escape
wait_for "exit=0"
[ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
[ "$(flag mouse_any_flag)" = 0 ] || fail "mouse reporting left on"
[ "$(flag cursor_flag)" = 1 ] || fail "cursor left hidden"
for ((i = 0; i < 50; i++)); do [ -s "$work/after" ] && break; sleep 0.1; done
diff "$work/before" "$work/after" || fail "terminal settings differ after the demo"
[ -s "$work/VXDEMO.MNU" ] && [ -s "$work/VXDEMO.HLP" ] || fail "resource and help files not written"
echo "PASS"
