#!/usr/bin/env bash
# Builds the benchmarks (the shipped RelWithDebInfo options) into build-bench/ and prints the four figures
# (round trip, start-up and memory, idle, flood), each against its baseline, then the computer
# opponent's figures (search speed, depth in one second, the exact solver, the strength ladder).
# Usage: scripts/bench.sh [--idle SECONDS] [Google Benchmark flags]
#        scripts/bench.sh --bot [--quick] [--games N] [--think MS] [--threads N] [--only SECTION]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test
configure build-bench -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=ON
compile build-bench tumblegrid_bench bot_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
if [ "${1:-}" = --bot ]; then
  shift
  exec "$root/build-bench/bench/bot_bench" "$@"
fi
"$root/build-bench/bench/tumblegrid_bench" "$@"
# Half the cores for the ladder's games: each game's clock is its own.
exec "$root/build-bench/bench/bot_bench" --threads "$(( (jobs + 1) / 2 ))"
