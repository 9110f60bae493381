#!/usr/bin/env bash
# Checks what a desktop and a packager get from a build: the AppStream
# metainfo passes `appstreamcli validate`, the man pages format without a
# warning, and `cpack -G DEB` makes a package that holds the game, the
# computer opponent and its opening book where it is built, the sounds, the
# desktop entry, the icon, the metainfo and the man pages, with an entry that
# names installed files and a computer opponent that finds its book.
# Usage: scripts/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

metainfo=$(ls "$build"/packaging/*.metainfo.xml 2>/dev/null | head -n 1)
[ -n "$metainfo" ] || fail "no metainfo in $build/packaging"
id=$(basename "$metainfo" .metainfo.xml)
appstreamcli validate --no-net --strict --pedantic "$metainfo"

for page in "$build"/packaging/*.6; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null 2>"$work/cpack.log") || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"

expected=(
  /usr/bin/tumblegrid
  /usr/share/tumblegrid/drop.wav
  /usr/share/tumblegrid/missile.wav
  "/usr/share/applications/$id.desktop"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  "/usr/share/metainfo/$id.metainfo.xml"
  /usr/share/man/man6/tumblegrid.6.gz
  /usr/bin/tumblegrid-bot
  /usr/share/man/man6/tumblegrid-bot.6.gz
  /usr/share/tumblegrid/openings.tgbook
)
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files"; then
  fail "the package's files differ from the expected list (- missing, + unexpected)"
fi

# The entry starts the installed program in the folder of the sounds.
dpkg-deb -x "$deb" "$work/root"
entry="$work/root/usr/share/applications/$id.desktop"
grep -qx 'Exec=/usr/bin/tumblegrid' "$entry" || fail "the desktop entry does not start /usr/bin/tumblegrid"
grep -qx 'Path=/usr/share/tumblegrid' "$entry" || fail "the desktop entry does not start in /usr/share/tumblegrid"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry does not name the icon $id"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
appstreamcli validate --no-net --strict "$work/root/usr/share/metainfo/$id.metainfo.xml"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/tumblegrid" --version)
[ "$got" = "tumblegrid $version" ] || fail "the packaged program says '$got' to --version"
MANWIDTH=80 man -l "$work/root/usr/share/man/man6/tumblegrid.6.gz" 2>/dev/null | grep -q -- '--port N' ||
  fail "the packaged man page does not format or lacks --port"
# The packaged computer finds the packaged book: it would say so on stderr
# at once if not. An ephemeral port, off the network's list of games, and
# stopped after two seconds.
bot="$work/root/usr/bin/tumblegrid-bot"
if [ -x "$bot" ]; then
  said=$(TUMBLEGRID_ZEROCONF=0 timeout 2 "$bot" --listen --port 0 --quiet 2>&1 >/dev/null || true)
  [ -z "$said" ] || fail "the packaged computer opponent says: $said"
fi
echo "check_package: $(basename "$deb") holds the ${#expected[@]} expected files"
