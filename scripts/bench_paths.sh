#!/usr/bin/env bash
# Figures of the slow, lossy path (300 ms each way, +-50 ms, 3% loss on one
# host's link, in namespaces of its own; needs root): how long a lost segment
# holds the rest of a message, twenty whole games between two copies and
# against the computer, and how often an honest joiner misses the listener's
# three-second check.
# Usage: scripts/bench_paths.sh [--games N] [--messages N] [--joiners N]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test
games=20 messages=300 joiners=100
while [ $# -gt 0 ]; do
  case "$1" in
    --games) games=$2; shift 2 ;;
    --messages) messages=$2; shift 2 ;;
    --joiners) joiners=$2; shift 2 ;;
    *) echo "usage: $0 [--games N] [--messages N] [--joiners N]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "bench_paths.sh: the namespace lab needs root" >&2; exit 2; }
configure build -DBUILD_TESTING=ON -DTUMBLEGRID_WERROR=ON
compile build tst_slow_path path_player piece_gap tumblegrid-bot
# Twenty games outlast QtTest's five minutes for one test function.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$root/build/test-config QTEST_FUNCTION_TIMEOUT=3600000
tests=$root/build/tests
lab=$root/scripts/lab.sh
export root tests lab messages joiners

echo "== the rest of a message behind its first piece ($messages messages, each two segments, one a round trip)"
"$lab" run --hosts a,b -- bash -ec '
  "$lab" shape b 300 50 3
  out=$LAB_DIR/gaps
  "$lab" exec b "$tests/piece_gap" serve 9000 >"$out" &
  until grep -q listening "$out" 2>/dev/null; do sleep 0.05; done
  "$lab" exec a "$tests/piece_gap" send "$("$lab" addr b)" 9000 "$messages"
  wait
  awk "\$1 == \"gap\" { if (\$2 > 300) late++ } END { printf \"held by a retransmission: %d of %d\n\", late, NR - 2 }" "$out"
  tail -n 1 "$out" | sed "s/^most/longest hold (ms):/"'

echo
echo "== $games games between two copies, and $games against the computer"
TUMBLEGRID_PATH_GAMES=$games "$tests/tst_slow_path" 2>&1 | grep -E "QINFO|PASS   : SlowPath.*honest|FAIL" | sed 's/^QINFO *: [^)]*) //'

echo
echo "== $joiners honest joiners and the three-second check, ten at a time"
"$lab" run --hosts a,b -- bash -ec '
  "$lab" shape b 300 50 3
  out=$LAB_DIR/computer
  "$lab" exec a "$root/build/bot/tumblegrid-bot" --listen --port 0 --players 16 --level 1 >"$out" &
  until grep -q "listening on port" "$out" 2>/dev/null; do sleep 0.05; done
  port=$(sed -n "s/^listening on port \([0-9]*\).*/\1/p" "$out" | head -n 1)
  host=$("$lab" addr a)
  for ((i = 0; i < joiners; i += 10)); do
    for ((j = i; j < i + 10 && j < joiners; j++)); do
      "$lab" exec b "$tests/path_player" --connect "$host" --port "$port" --games 0 >/dev/null &
    done
    wait $(jobs -p | tail -n +2)
  done
  accepted=$(grep -c "joined:" "$out" || true)
  missed=$(grep -c "no answer to the version query" "$out" || true)
  echo "accepted $accepted of $joiners; missed the three-second check: $missed"'
