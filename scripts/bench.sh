#!/usr/bin/env bash
# Builds the benchmarks (the shipped RelWithDebInfo options) into build-bench/ and prints the figures, each
# against a baseline from the same run: round trip, start-up and memory, idle and flood offscreen, then the
# round trip again with the game on a real X server (Xvfb), where players run it, and then the computer
# opponent's figures (search speed, depth in one second, the exact solver, the strength ladder, the solver's
# reach, and the top level against the frozen engine of bench/baseline_engine and a depth-9 plain search).
# Usage: scripts/bench.sh [--idle SECONDS] [Google Benchmark flags]
#        scripts/bench.sh --bot [--quick] [--games N] [--think MS] [--threads N] [--engine-threads N] [--only SECTION[,SECTION...]]
#        scripts/bench.sh --server [--only flood|players|churn] [--seconds N] [--churn N]
#        scripts/bench.sh --paths [--games N] [--messages N] [--joiners N]   (the slow lossy path, as root)
#        scripts/bench.sh --flood [--seconds N] [--only CATS|points|BOMBLESS|AGAIN]
#        scripts/bench.sh --suite [--jobs N] [--only check,moves,reach] [--limit N] [--check-nodes N] [--show-lost 1]
set -euo pipefail
if [ "${1:-}" = --paths ]; then
  shift
  exec "$(dirname "${BASH_SOURCE[0]}")/bench_paths.sh" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" bench
configure build-bench -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=ON
compile build-bench tumblegrid_bench bot_bench bot_server_bench flood_bench suite_bench
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Measured copies stay off the network's list of games.
export TUMBLEGRID_ZEROCONF=0
bench=$root/build-bench/bench/tumblegrid_bench
if [ "${1:-}" = --server ]; then
  shift
  # Four cores, as the computer's goals are stated for; fewer if the machine has them.
  cores=$(( $(nproc) < 4 ? $(nproc) : 4 ))
  exec taskset -c "0-$(( cores - 1 ))" "$root/build-bench/bench/bot_server_bench" "$@"
fi
if [ "${1:-}" = --flood ]; then
  shift
  QT_QPA_PLATFORM=offscreen exec "$root/build-bench/bench/flood_bench" "$@"
fi
if [ "${1:-}" = --suite ]; then
  # The position suite: its values checked, values lost at 50 and 200 ms
  # against the previous engine, and the solver's reach with bombs in hand.
  shift
  exec "$root/build-bench/bench/suite_bench" "$@"
fi
if [ "${1:-}" = --bot ]; then
  shift
  QT_QPA_PLATFORM=offscreen exec "$root/build-bench/bench/bot_bench" "$@"
fi

QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bench" "$@"

# The X figure beside the offscreen one; -nolisten tcp keeps the server off the network.
echo
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb "$bench" --only round-trip

# A verified peer's flood of each legal message, against the probes alone.
echo
QT_QPA_PLATFORM=offscreen "$root/build-bench/bench/flood_bench"

# Half the cores for the ladder's games: each game's clock is its own.
echo
exec "$root/build-bench/bench/bot_bench" --threads "$(( (jobs + 1) / 2 ))"
