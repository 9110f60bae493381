#!/usr/bin/env bash
# Runs a test program in host b of a fresh namespace lab (hosts a and b).
# The lab needs root: anywhere else the test is skipped (exit 77).
# Usage: tests/in_lab.sh PROGRAM [ARG...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the namespace lab needs root"
  exit 77
fi
lab=$(cd "$(dirname "${BASH_SOURCE[0]}")/../scripts" && pwd)/lab.sh
# Only the lab's own daemons are there to talk to.
unset TUMBLEGRID_ZEROCONF
exec "$lab" run --hosts a,b -- "$lab" exec b "$@"
