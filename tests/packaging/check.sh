#!/usr/bin/env bash
# Packaging as a distribution sees it: the desktop entry and the AppStream
# metadata validate, `cmake --install` into a staging folder puts every file
# where Debian expects it, and `cpack -G DEB` makes a package that declares
# the libraries the binary needs.
set -uo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {
  local what="$1"; shift
  if "$@" >"$work/out" 2>&1; then passed=$((passed + 1)); echo "ok - $what"
  else failed=$((failed + 1)); echo "not ok - $what"; sed 's/^/    /' "$work/out"; fi
}

check "desktop entry validates" desktop-file-validate assets/com.tolvane.app.desktop
check "translated desktop entry validates" desktop-file-validate "$build/com.tolvane.app.desktop"
check "AppStream metadata validates" appstreamcli validate --no-net --pedantic "$build/com.tolvane.app.metainfo.xml"

stage="$work/stage"
check "install into a staging folder" env DESTDIR="$stage" cmake --install "$build" --prefix /usr
expected=(
  usr/bin/tolvane
  usr/share/applications/com.tolvane.app.desktop
  usr/share/metainfo/com.tolvane.app.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/com.tolvane.app.svg
  usr/share/doc/tolvane/LICENSE
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/com.tolvane.app.png")
done
languages=()
while read -r line; do
  line="${line%%#*}"
  for lang in $line; do languages+=("$lang"); done
done <po/LINGUAS
for lang in "${languages[@]}"; do expected+=("usr/share/locale/$lang/LC_MESSAGES/tolvane.mo"); done
for f in "${expected[@]}"; do check "staged $f" test -s "$stage/$f"; done
# The catalogues lie where the installed program looks for them.
locale_at() { # ROOT: an installed tree
  local rel
  rel="$(strings -n 6 "$1/usr/bin/tolvane" | awk '/^\.\.\/.*\/locale$/ && !seen { print; seen = 1 }')"
  [ -n "$rel" ] && test -s "$1/usr/bin/$rel/de/LC_MESSAGES/tolvane.mo"
}
check "staged catalogues where the program looks for them" locale_at "$stage"
# The desktop entry and the metadata carry every catalogue's texts.
for lang in "${languages[@]}"; do
  check "desktop entry has the $lang comment" grep -q "^Comment\[$lang\]=" "$stage/usr/share/applications/com.tolvane.app.desktop"
  check "metadata has the $lang summary" grep -q "<summary xml:lang=\"$lang\">" "$stage/usr/share/metainfo/com.tolvane.app.metainfo.xml"
done
# The page's extension lies where the installed program looks for it: at the
# path relative to the program's folder that is written into the program.
extension_at() { # ROOT: an installed tree
  local rel
  rel="$(strings -n 8 "$1/usr/bin/tolvane" | awk '/^\.\.\/.*\/web-extensions$/ && !seen { print; seen = 1 }')"
  [ -n "$rel" ] && test -s "$1/usr/bin/$rel/libtolvane_page.so"
}
check "staged page extension where the program looks for it" extension_at "$stage"
# Each PNG is the size its folder says (a theme would scale a wrong one).
for size in 16 48 512; do
  check "icon ${size}x${size} has that size" \
    bash -c "[ \"\$(identify -format %wx%h '$stage/usr/share/icons/hicolor/${size}x${size}/apps/com.tolvane.app.png')\" = ${size}x${size} ]"
done
# The desktop entry's icon and the metadata's launchable name files that exist.
check "desktop entry names the installed icon" grep -qx 'Icon=com.tolvane.app' "$stage/usr/share/applications/com.tolvane.app.desktop"
check "metadata launches the installed desktop entry" \
  grep -q '<launchable type="desktop-id">com.tolvane.app.desktop</launchable>' "$stage/usr/share/metainfo/com.tolvane.app.metainfo.xml"

check "cpack builds a .deb" bash -c "cd '$build' && rm -f tolvane_*.deb && cpack -G DEB"
deb="$(ls "$build"/tolvane_*.deb 2>/dev/null | head -1)"
if [ -n "$deb" ]; then
  dpkg-deb -f "$deb" Depends >"$work/depends"
  for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libglib2.0-0 libbrotli1; do
    check ".deb depends on $lib" grep -q "$lib" "$work/depends"
  done
  # Export to Word, OpenDocument, EPUB and LaTeX runs pandoc, when it is there.
  check ".deb recommends pandoc" bash -c "dpkg-deb -f '$deb' Recommends | grep -qw pandoc"
  dpkg-deb -c "$deb" >"$work/contents"
  for f in ./usr/bin/tolvane ./usr/share/applications/com.tolvane.app.desktop ./usr/share/metainfo/com.tolvane.app.metainfo.xml; do
    check ".deb holds $f" grep -q " $f\$" "$work/contents"
  done
  unpacked="$work/unpacked"
  check ".deb unpacks" dpkg-deb -x "$deb" "$unpacked"
  check ".deb holds the page extension where the program looks for it" extension_at "$unpacked"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
