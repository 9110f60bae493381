#!/usr/bin/env bash
# Builds the benchmarks (the shipped RelWithDebInfo options) into build-bench/ and prints the four figures
# (round trip, start-up and memory, idle, flood), each against its baseline.
# Usage: scripts/bench.sh [--idle SECONDS] [Google Benchmark flags]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test
configure build-bench -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=ON
compile build-bench tumblegrid_bench
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
exec "$root/build-bench/bench/tumblegrid_bench" "$@"
