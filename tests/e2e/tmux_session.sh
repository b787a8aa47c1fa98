# Shared by the tests that drive a program in a real terminal: a private tmux server with one
# 80-column session running a clean shell, reading the pane, waiting for texts, sending keys
# and SGR mouse clicks. Source it, then call tmux_start NAME ROWS.
# After tmux_start: $work is a fresh folder (removed on exit), $session the session's name.
# shellcheck shell=bash
export LANG=C.UTF-8
work=$(mktemp -d)
session=""
sock="zam-tmux-$$"

tm() { tmux -u -L "$sock" -f /dev/null "$@"; }
tmux_cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  # A program that was just killed may still be closing its files in the folder.
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap tmux_cleanup EXIT

pane() { tm capture-pane -p -t "$session"; }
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
# Waits up to 5 s for a file to be written and not empty.
wait_file() {
  for ((i = 0; i < 50; i++)); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "$1 was not written"
}
flag() { tm display-message -p -t "$session" "#{$1}"; }
# Types a command line into the shell and presses Enter.
run() { tm send-keys -t "$session" -l "$1"; tm send-keys -t "$session" Enter; }
keys() { tm send-keys -t "$session" "$@"; }
# A left click on a screen cell (column and row from 1), as an SGR mouse report.
click() {
  tm send-keys -t "$session" -l $'\e[<0;'"$1;$2M"
  sleep 0.2
  tm send-keys -t "$session" -l $'\e[<0;'"$1;$2m"
  sleep 0.3
}

# Starts the session NAME of 80 columns and ROWS rows (default 25) with a clean shell whose
# environment holds only what a program of the suite needs, plus the sanitizer settings of the
# test run and any NAME=VALUE words given after ROWS; records the terminal settings in
# $work/before.
tmux_start() {
  session=$1
  local rows=${2:-25}
  shift 2 || shift $#
  local asan="ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-}"
  tm new-session -d -s "$session" -x 80 -y "$rows" \
    "env -i PATH=$PATH HOME=$work TERM=screen-256color LANG=C.UTF-8 PS1='$ ' $asan $* bash --norc --noprofile"
  tm set-option -t "$session" window-size manual >/dev/null
  run "stty -a > $work/before"
  wait_file "$work/before"
}

# Checks the terminal as a program should leave it: main screen, no mouse reporting, cursor
# shown, and the stty settings written to FILE equal to those before.
check_terminal_restored() {
  [ "$(flag alternate_on)" = 0 ] || fail "still on the alternate screen"
  [ "$(flag mouse_any_flag)" = 0 ] || fail "mouse reporting left on"
  [ "$(flag mouse_sgr_flag)" = 0 ] || fail "SGR mouse mode left on"
  [ "$(flag cursor_flag)" = 1 ] || fail "cursor left hidden"
  wait_file "$1"
  diff "$work/before" "$1" || fail "terminal settings differ ($1)"
}
