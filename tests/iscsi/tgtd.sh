#!/usr/bin/env bash
# Starts and stops a private iSCSI target daemon for the tests, on 127.0.0.1 only.
#
#   tgtd.sh start DIR PORTAL_PORT CONTROL_PORT
#   tgtd.sh stop  DIR CONTROL_PORT
#
# start: a 64 MiB sparse disk at iqn.2026-12.zam.test:disk LUN 1, the same kind of disk behind
# CHAP (user zamtest, password in DIR/chap.secret) at iqn.2026-12.zam.test:chap, and a tape
# (a tgtimg image) at iqn.2026-12.zam.test:tape when the daemon takes one. DIR/env then holds
# the portal, the control port and the target names. The ports given are the first choice:
# when another daemon holds either (many build folders test at once, and their hashed ports
# can meet), the next free pair is taken. Installs the packages first when they are missing.
# stop: deletes the targets and then the daemon through its control port (the one in DIR/env;
# a plain kill does not stop it), and removes DIR.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmd="${1:-}"
dir="${2:?state folder}"
iqn=iqn.2026-12.zam.test

adm() { tgtadm -C "$control" --lld iscsi "$@"; }

case "$cmd" in
start)
  portal="${3:?portal port}"
  control="${4:?control port}"
  if ! command -v tgtd >/dev/null || ! command -v tgtadm >/dev/null; then
    "$here/../../tools/check-packages.sh" test
  fi
  # A daemon left over from an interrupted run of this folder goes first.
  if [ -f "$dir/pid" ]; then "$0" stop "$dir" "$control" || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  truncate -s 64M "$dir/disk.img"
  truncate -s 64M "$dir/chap.img"
  # One start at a time picks its ports, so two folders cannot take the same free pair.
  exec 9>/tmp/zam-tgtd-ports.lock
  flock 9
  started=no
  for attempt in $(seq 0 39); do
    p=$((portal + attempt * 28))
    c=$((control + attempt * 28))
    # The daemon takes control ports up to 32767 only.
    if [ "$c" -gt 32767 ]; then c=$((c - 12000)); fi
    # Taken: a daemon answers on the control port, or something listens on the portal (a
    # daemon whose portal is taken keeps running without one, and the tests would reach the
    # other daemon's disk).
    tgtadm -C "$c" --mode target --op show >/dev/null 2>&1 && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue
    tgtd -f -C "$c" --iscsi "portal=127.0.0.1:$p" >"$dir/tgtd.log" 2>&1 9>&- &
    pid=$!
    for _ in $(seq 100); do
      tgtadm -C "$c" --lld iscsi --mode target --op show >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null && ! grep -q "failed to create/bind to portal" "$dir/tgtd.log"; then
      started=yes
      break
    fi
    tgtadm -C "$c" --op delete --mode system >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  flock -u 9
  if [ $started = no ]; then
    echo "no free portal and control port for tgtd" >&2
    cat "$dir/tgtd.log" >&2
    exit 1
  fi
  portal=$p
  control=$c
  echo "$pid" >"$dir/pid"
  adm --mode target --op new --tid 1 --targetname "$iqn:disk"
  adm --mode logicalunit --op new --tid 1 --lun 1 --backing-store "$dir/disk.img"
  adm --mode target --op bind --tid 1 --initiator-address 127.0.0.1
  adm --mode target --op new --tid 2 --targetname "$iqn:chap"
  adm --mode logicalunit --op new --tid 2 --lun 1 --backing-store "$dir/chap.img"
  adm --mode target --op bind --tid 2 --initiator-address 127.0.0.1
  secret="zam-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  (umask 077 && printf '%s\n' "$secret" >"$dir/chap.secret")
  adm --mode account --op new --user zamtest --password "$secret"
  adm --mode account --op bind --tid 2 --user zamtest
  tape=no
  if tgtimg --op new --device-type tape --barcode ZAM001 --size 64 --type data \
      --file "$dir/tape.img" >/dev/null 2>&1 &&
    adm --mode target --op new --tid 3 --targetname "$iqn:tape" &&
    adm --mode logicalunit --op new --tid 3 --lun 1 --device-type tape --bstype ssc \
      --backing-store "$dir/tape.img" &&
    adm --mode target --op bind --tid 3 --initiator-address 127.0.0.1; then
    tape=yes
  fi
  {
    echo "portal=127.0.0.1:$portal"
    echo "control=$control"
    echo "disk=$iqn:disk"
    echo "chap=$iqn:chap"
    echo "tape=$([ $tape = yes ] && echo "$iqn:tape")"
  } >"$dir/env"
  ;;
stop)
  control="${3:?control port}"
  [ -f "$dir/pid" ] || exit 0
  pid="$(cat "$dir/pid")"
  # The port the daemon was started on, when the first choice was taken.
  if [ -f "$dir/env" ]; then control="$(sed -n 's/^control=//p' "$dir/env")"; fi
  control="${control:-$3}"
  for tid in 1 2 3; do adm --mode target --op delete --force --tid "$tid" >/dev/null 2>&1 || true; done
  tgtadm -C "$control" --op delete --mode system >/dev/null 2>&1 || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    # The daemon may be a zombie of a shell that has gone; that is stopped enough.
    [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ] && break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; then
    echo "tgtd $pid did not stop" >&2
    exit 1
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start DIR PORTAL_PORT CONTROL_PORT | stop DIR CONTROL_PORT" >&2
  exit 2
  ;;
esac
