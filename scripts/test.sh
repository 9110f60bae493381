#!/usr/bin/env bash
# Sets everything up and runs the whole suite headless: once as built, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded run of
# both fuzz targets (a whole copy over loopback, and the receive dispatcher).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

configure build -DBUILD_TESTING=ON -DTUMBLEGRID_WERROR=ON
compile build

# Nothing in the suite may need the game's own port: hold it for the whole run.
"$root/build/tests/port_holder" 7531 &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT

(cd "$root/build" && ctest --output-on-failure -j"$jobs")
# The metainfo, the man pages and the Debian package with its file list.
"$root/scripts/check_package.sh" "$root/build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configure build-asan -DBUILD_TESTING=ON -DTUMBLEGRID_WERROR=ON -DTUMBLEGRID_SANITIZE=ON -DTUMBLEGRID_BENCH=OFF
compile build-asan
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

"$root/scripts/fuzz.sh" "${TUMBLEGRID_FUZZ_SECONDS:-60}"
