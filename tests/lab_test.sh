#!/usr/bin/env bash
# The namespace lab itself (scripts/lab.sh): two labs at once, each with its
# hosts on their own addresses and nothing else, a TCP connection between two
# hosts over IPv4 and IPv6, a private /run per host, and nothing left behind
# once a lab's command ends, fails, or the lab is told to stop.
# Usage: tests/lab_test.sh PORT_HOLDER   (skipped, exit 77, when not root)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the namespace lab needs root"
  exit 77
fi
lab=$(cd "$(dirname "${BASH_SOURCE[0]}")/../scripts" && pwd)/lab.sh
holder=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

inside() { # runs in a lab; records its directory and holders in $1
  local record=$1 L=$LAB_SCRIPT
  { echo "$LAB_DIR"; cat "$LAB_DIR"/hosts/*/pid "$LAB_DIR/hub.pid"; } >"$record"
  [ "$($L hosts | tr '\n' ' ')" = "a b " ] || fail "hosts: $($L hosts)"
  [ "$($L addr a)" = 10.231.0.11 ] && [ "$($L addr b 6)" = fd00:10:231::12 ] || fail "addresses"
  [ "$($L link b)" = l-b ] || fail "link name"
  local links
  links=$($L exec a ip -o link show | awk -F': ' '{print $2}' | sed 's/@.*//' | sort | tr '\n' ' ')
  [ "$links" = "eth0 lo " ] || fail "host a has links '$links'"
  $L hub ip -o link show l-a | grep -q 'master lab0' || fail "host a's link is not on the bridge"
  [ "$($L exec a hostname)" = a ] || fail "host name"
  $L exec a test ! -e /run/dbus/system_bus_socket || fail "host a sees a system bus it did not start"
  $L exec a touch /run/lab-test-mark
  $L exec b test ! -e /run/lab-test-mark || fail "host b shares host a's /run"
  test ! -e /run/lab-test-mark || fail "the machine shares host a's /run"
  # A TCP connection from b to a, on a port host a holds.
  coproc HOLD { exec "$L" exec a "$holder" 0; }
  local line port
  read -r -t 5 line <&"${HOLD[0]}" || fail "the port holder did not start in host a"
  port=${line#holding port }
  [ "$port" != "$line" ] && [ "$port" -gt 0 ] || fail "host a: $line"
  $L exec b timeout 5 bash -c "exec 3<>/dev/tcp/10.231.0.11/$port" || fail "no IPv4 connection from b to a"
  # The holder takes IPv4 only: over IPv6, host a's own refusal proves the path.
  $L exec b timeout 5 bash -c "exec 3<>/dev/tcp/fd00:10:231::11/$port" 2>&1 | grep -q 'Connection refused' ||
    fail "no IPv6 path from b to a"
  kill "$HOLD_PID"
}
export -f inside fail
export holder

gone() { # gone RECORD: the lab's directory and every holder are gone
  local dir pid
  dir=$(head -n 1 "$1")
  [ -n "$dir" ] && [ ! -e "$dir" ] || fail "the lab's directory $dir is left"
  for pid in $(tail -n +2 "$1"); do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "$pid" 2>/dev/null || fail "a namespace holder ($pid) is left"
  done
}

# Two labs at once, each passing.
"$lab" run --hosts a,b -- bash -c 'inside "$0"' "$scratch/one" &
first=$!
"$lab" run --hosts a,b -- bash -c 'inside "$0"' "$scratch/two" &
second=$!
wait "$first" || fail "the first lab"
wait "$second" || fail "the second lab"
gone "$scratch/one"
gone "$scratch/two"

# A failing command: its status comes back, and the lab goes all the same.
status=0
"$lab" run --hosts a -- bash -c '{ echo "$LAB_DIR"; cat "$LAB_DIR"/hosts/*/pid "$LAB_DIR/hub.pid"; } >"$0"; "$LAB_SCRIPT" avahi start a; exit 3' "$scratch/failed" || status=$?
[ "$status" = 3 ] || fail "a failing command's status came back as $status"
gone "$scratch/failed"

# Told to stop while its command runs.
"$lab" run --hosts a -- bash -c '{ echo "$LAB_DIR"; cat "$LAB_DIR"/hosts/*/pid "$LAB_DIR/hub.pid"; } >"$0"; exec "$LAB_SCRIPT" exec a sleep 60' "$scratch/stopped" &
stopped=$!
for _ in $(seq 50); do [ -s "$scratch/stopped" ] && break; sleep 0.1; done
sleep 0.3
kill -TERM "$stopped"
wait "$stopped" || true
gone "$scratch/stopped"
echo "1 passed, 0 failed"
