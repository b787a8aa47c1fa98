#!/usr/bin/env bash
# Drives DWELLSET in a real terminal (tmux, 80x25) on the demo machine: selects the driver
# file, enters new bus times, confirms and writes them, then checks the file's bytes (only the
# two bytes changed), shows them again in a second run, and checks the terminal afterwards.
# Usage: dwellset_tmux.sh /path/to/dwellset /path/to/DWELLSET.MNU
set -euo pipefail
bin=$1
menu=$2
work=$(mktemp -d)
sock="zam-dwellset-$$"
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
run() { tm send-keys -t demo -l "$1"; tm send-keys -t demo Enter; }
keys() { tm send-keys -t demo -l "$1"; sleep 0.3; }
# Replaces the text of the input field: Ctrl-Y clears it.
field() { tm send-keys -t demo C-y; tm send-keys -t demo -l "$1"; tm send-keys -t demo Enter; }
# Two bytes of a file, in decimal, from a byte offset.
bytes_at() { od -An -tu1 -j "$2" -N 2 "$1" | tr -s ' ' | sed 's/^ //'; }

mkdir -p "$work/bin"
cp "$bin" "$work/bin/dwellset"
cp "$menu" "$work/bin/DWELLSET.MNU"
driver="$work/.local/share/zam/drive_c/ZAMBIO.SYS"
asan="ASAN_OPTIONS=${ASAN_OPTIONS:-} UBSAN_OPTIONS=${UBSAN_OPTIONS:-}"
tm new-session -d -s demo -x 80 -y 25 \
  "env -i PATH=$PATH HOME=$work TERM=screen-256color LANG=C.UTF-8 PS1='$ ' $asan bash --norc --noprofile"
tm set-option -t demo window-size manual >/dev/null
run "stty -a > $work/before"
for ((i = 0; i < 50; i++)); do [ -s "$work/before" ] && break; sleep 0.1; done

# First run: the demo machine is made, its driver file holds 64 and 15 behind the marker.
run "clear; cd $work && ./bin/dwellset; echo exit=\$?; stty -a > $work/after"
wait_for "Bus Timing Utility"
wait_for "Type the name of the ZAM BIOS driver file"
[ -s "$driver" ] || fail "the demo machine has no driver file"
cp "$driver" "$work/original"
at=$(grep -abo ASC_INIT "$driver" | head -1 | cut -d: -f1)
[ "$(bytes_at "$driver" $((at + 10)))" = "64 15" ] || fail "unexpected bus times in the demo file"
tm send-keys -t demo Enter
wait_for "Main Menu"
keys 2
wait_for "New Settings"
wait_for "Bus On Time in nanoseconds"
field 10000
wait_for "Bus Off Time in nanoseconds"
field 2550
wait_for "Bus On Time  = 10000 NS"
wait_for "Bus Off Time = 2500 NS"
keys 1
wait_for -not "New Settings"
keys 5
wait_for "Write the bus times to"
keys 1
wait_for -not "Write the bus times to"
keys 6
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
tm send-keys -t demo Enter
wait_for "Main Menu"
keys 3
wait_for "Bus On Time =  10000  NS"
wait_for "Bus Off Time =   2500  NS"
tm send-keys -t demo Enter
wait_for -not "Press Any Key"
tm send-keys -t demo Escape
wait_for "exit=0"
echo "PASS"
