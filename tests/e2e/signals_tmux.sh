#!/usr/bin/env bash
# Every full-screen program in a real terminal (tmux, 80x25) on the demo machine, killed by
# each crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL): the signal ends it with its usual status
# and the terminal is as before (stty settings, main screen, no mouse reporting, cursor shown).
# SIGXFSZ is ignored by the programs: they go on. SIGTSTP from outside stops a program with the
# terminal given back; fg brings it back on the alternate screen, redrawn.
# Usage: signals_tmux.sh ZAMUTIL DWELLSET SCREENTEST VXDEMO ZAMPREP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

# The sanitizer build reports crashes itself and ends with its own status: the signals' own
# ends are what is checked here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"

# Each program with the text its first screen shows.
programs=("$1|7. Quit out to DOS" "$2|Type the name of the ZAM BIOS driver file"
          "$3|ZAM screen test" "$4|Title styles" "$5|<RETURN>=Start")

# Runs a program in the foreground of a shell without job control, which writes the exit
# status and the terminal settings the program left, before the interactive shell looks.
cat > "$work/run_program" <<SCRIPT
#!/bin/sh
ulimit -c 0
sh -c 'echo \$\$ > "$work/pid"; exec "\$0"' "\$1"
echo exit=\$?
stty -a > "$work/after"
SCRIPT
chmod +x "$work/run_program"

tmux_start signals 25
run "cd $work"

for entry in "${programs[@]}"; do
  bin=${entry%%|*}
  ready=${entry#*|}
  name=$(basename "$bin")
  for sig in SEGV BUS FPE ILL; do
    rm -f "$work/pid" "$work/after"
    run "clear; ./run_program $bin"
    wait_for "$ready"
    [ "$(flag alternate_on)" = 1 ] || fail "$name: not on the alternate screen"
    kill -"$sig" "$(cat "$work/pid")"
    wait_for "exit=$((128 + $(kill -l "$sig")))"
    check_terminal_restored "$work/after" || fail "$name after SIG$sig"
  done

  # SIGXFSZ changes nothing; SIGTSTP gives the terminal back, fg takes it again.
  rm -f "$work/pid" "$work/after_stop" "$work/after"
  run "clear; sh -c 'echo \$\$ > $work/pid; exec $bin'"
  wait_for "$ready"
  pid=$(cat "$work/pid")
  kill -XFSZ "$pid"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "$name: SIGXFSZ ended the program"
  [ "$(flag alternate_on)" = 1 ] || fail "$name: off the alternate screen after SIGXFSZ"
  kill -TSTP "$pid"
  wait_for "Stopped"
  run "stty -a > $work/after_stop"
  check_terminal_restored "$work/after_stop" || fail "$name while stopped"
  run "clear; fg"
  wait_for "$ready"
  [ "$(flag alternate_on)" = 1 ] || fail "$name: not on the alternate screen after fg"
  [ "$(flag mouse_sgr_flag)" = 1 ] || fail "$name: no mouse reporting after fg"
  kill -TERM "$pid"
  wait_for -not "$ready"
  run "clear; stty -a > $work/after"
  check_terminal_restored "$work/after" || fail "$name after SIGTERM"
done

echo "PASS"
