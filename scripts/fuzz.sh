#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan+UBSan+libFuzzer) into build-fuzz/
# and runs the three side by side for SECONDS seconds:
#   fuzz_session     a whole copy against a scripted loopback peer (seeds in
#                    fuzz/corpus_session), boxes running the event loop
#   fuzz_dispatcher  chunks handed straight to the receive dispatcher (seeds
#                    in fuzz/corpus)
#   fuzz_bot         the computer opponent's receive side (same seeds)
# Kept regression inputs (fuzz/regressions/<target>/) run first. New inputs
# go to build-fuzz/corpus*/, crashes, leaks and hangs to build-fuzz/crashes/
# (kept; copy one to fuzz/regressions/<target>/ once its fault is fixed).
#
# Usage: scripts/fuzz.sh [SECONDS]             (default 60)
#        scripts/fuzz.sh --coverage SECONDS    fuzz the session target for
#          SECONDS (findings are kept and the run goes on), then replay its
#          corpus in a build with clang's source-based coverage and report
#          the line coverage of sockets/*.cpp and net/*.cpp.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test

coverage=no
if [ "${1:-}" = --coverage ]; then
  coverage=yes
  shift
  [ $# -eq 1 ] || { echo "usage: scripts/fuzz.sh --coverage SECONDS" >&2; exit 2; }
fi
seconds=${1:-60}

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# Fuzzed copies stay off the network's list of games.
export TUMBLEGRID_ZEROCONF=0
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTUMBLEGRID_WERROR=ON -DTUMBLEGRID_FUZZ=ON -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=OFF
compile build-fuzz fuzz_session fuzz_dispatcher fuzz_bot

out=$root/build-fuzz
mkdir -p "$out/crashes" "$root/fuzz/regressions/fuzz_session" "$root/fuzz/regressions/fuzz_dispatcher" \
  "$root/fuzz/regressions/fuzz_bot"

# fuzz TARGET SEED_DIR CORPUS_DIR SECONDS [libFuzzer options...]; the log is build-fuzz/TARGET.log
fuzz() {
  local target=$1 seeds=$2 corpus=$3 time=$4
  shift 4
  mkdir -p "$corpus"
  "$out/fuzz/$target" "$corpus" "$seeds" "$root/fuzz/regressions/$target" \
    -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$out/crashes/$target-" -print_final_stats=1 "$@" >"$out/$target.log" 2>&1
}

# report TARGET STATUS: the outcome of one fuzz run, non-zero for a finding.
report() {
  local target=$1 status=$2 log=$out/$1.log
  if [ "$status" -ne 0 ]; then
    grep -E '^==fuzz==' "$log" || true
    tail -n 40 "$log"
    echo "$target: FINDING (exit $status); the input is kept in $out/crashes/"
    return 1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|#[0-9]+ *DONE)' "$log" || tail -n 5 "$log"
  echo "$target: no crash, nested box, leak or hang in ${seconds}s"
}

if [ "$coverage" = no ]; then
  echo "Fuzzing a whole copy over loopback, the receive dispatcher and the computer opponent for ${seconds}s"
  fuzz fuzz_session "$root/fuzz/corpus_session" "$out/corpus_session" "$seconds" -max_len=4096 &
  session=$!
  fuzz fuzz_dispatcher "$root/fuzz/corpus" "$out/corpus" "$seconds" &
  dispatcher=$!
  fuzz fuzz_bot "$root/fuzz/corpus" "$out/corpus_bot" "$seconds" &
  bot=$!
  session_status=0 dispatcher_status=0 bot_status=0
  wait "$session" || session_status=$?
  wait "$dispatcher" || dispatcher_status=$?
  wait "$bot" || bot_status=$?
  failed=0
  report fuzz_session "$session_status" || failed=1
  report fuzz_dispatcher "$dispatcher_status" || failed=1
  report fuzz_bot "$bot_status" || failed=1
  exit "$failed"
fi

# Coverage: llvm-profdata and llvm-cov of the same release as clang.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
install_missing "llvm-${clang_major}"
tools=/usr/lib/llvm-${clang_major}/bin

corpus=$out/corpus_coverage
rm -rf "$corpus"
echo "Fuzzing a whole copy over loopback for ${seconds}s, going on past findings"
# Fork mode restarts after a finding, so today's faults do not end the run.
fuzz fuzz_session "$root/fuzz/corpus_session" "$corpus" "$seconds" -max_len=4096 \
  -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 || true
findings=$(find "$out/crashes" -name 'fuzz_session-*' | wc -l)
echo "fuzz_session: $(ls "$corpus" | wc -l) inputs in the corpus, $findings findings in $out/crashes/"
# What the first hundred findings are, by the first line each one reports.
mapfile -t inputs < <(find "$out/crashes" -name 'fuzz_session-*' | sort)
for input in "${inputs[@]:0:100}"; do
  what=$("$out/fuzz/fuzz_session" "$input" 2>&1 | grep -E -A 2 '^==fuzz==|ERROR: (AddressSanitizer|LeakSanitizer)|runtime error' \
    | sed 's/^==[0-9]*==//; s/^==fuzz== *//' | head -n 3 | paste -s -d ' ' || true)
  echo "${what:-(no longer reproduces)}"
done | sort | uniq -c | sort -rn

cov=build-fuzz-coverage
configure "$cov" -DCMAKE_CXX_COMPILER=clang++ -DTUMBLEGRID_FUZZ=ON -DTUMBLEGRID_FUZZ_COVERAGE=ON \
  -DBUILD_TESTING=OFF -DTUMBLEGRID_BENCH=OFF
compile "$cov" fuzz_session
profiles=$root/$cov/profiles
rm -rf "$profiles" "$root/$cov/merged"
mkdir -p "$profiles" "$root/$cov/merged"
# A merge replays every input in child processes and restarts them after a
# crash; each child writes its own profile when it ends.
LLVM_PROFILE_FILE="$profiles/%p.profraw" "$root/$cov/fuzz/fuzz_session" -merge=1 -artifact_prefix="$root/$cov/" \
  "$root/$cov/merged" "$corpus" "$root/fuzz/corpus_session" >"$root/$cov/replay.log" 2>&1 || true
"$tools/llvm-profdata" merge -sparse "$profiles"/*.profraw -o "$root/$cov/fuzz_session.profdata"
echo "Line coverage of the socket layer and the network code after ${seconds}s:"
"$tools/llvm-cov" report "$root/$cov/fuzz/fuzz_session" -instr-profile="$root/$cov/fuzz_session.profdata" \
  "$root"/sockets/*.cpp "$root"/net/*.cpp
