#!/usr/bin/env bash
# Builds the dispatcher's fuzz target with clang (ASan+UBSan+libFuzzer) into
# build-fuzz/ and runs it for SECONDS seconds over the seed corpus and the kept
# regression inputs. New inputs go to build-fuzz/corpus, crashes, leaks and
# hangs to build-fuzz/crashes/ (kept; copy one to fuzz/regressions/ once fixed).
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test
seconds=${1:-60}

configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTUMBLEGRID_FUZZ=ON -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=OFF
compile build-fuzz fuzz_dispatcher

out=$root/build-fuzz
mkdir -p "$out/corpus" "$out/crashes"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "Fuzzing the receive dispatcher for ${seconds}s"
"$out/fuzz/fuzz_dispatcher" "$out/corpus" "$root/fuzz/corpus" "$root/fuzz/regressions" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -artifact_prefix="$out/crashes/" -print_final_stats=1 2>"$out/fuzz.log" || {
  status=$?
  tail -n 60 "$out/fuzz.log"
  echo "fuzz_dispatcher failed (exit $status); inputs kept in $out/crashes/"
  exit "$status"
}
grep -E '^(stat::|Done|#[0-9]+ *DONE)' "$out/fuzz.log" || tail -n 5 "$out/fuzz.log"
echo "fuzz_dispatcher: no crash, leak or hang in ${seconds}s"
