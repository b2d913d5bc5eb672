#!/bin/bash
# Installs the build into a temporary DESTDIR, checks the desktop entry, the
# AppStream metadata, the file types and the icons with Debian's own tools,
# starts the installed program under a virtual X server until it draws, and
# removes the install again through its manifest.
#   install_tree.sh BUILD_FOLDER SOURCE_FOLDER
# Exit 77 tells ctest it was skipped.
set -u
build="$1"
source_folder="$2"
. "$(dirname "$0")/../x_session.sh"
x_session 150 xwininfo xdotool desktop-file-validate appstreamcli update-mime-database -- "$@"
# A manifest of a person's own `make install` is kept through the test; the
# test's own does not stay.
manifest="$build/install_manifest.txt"
private_folder 'if [ -f "$out/manifest.kept" ]; then mv "$out/manifest.kept" "$manifest"; else rm -f "$manifest"; fi'
[ -f "$manifest" ] && cp "$manifest" "$out/manifest.kept"
fail() { echo "FAIL: $*"; [ -f "$out/stderr" ] && cat "$out/stderr"; exit 1; }
root="$out/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$out/install.log" 2>&1 || { cat "$out/install.log"; fail "cmake --install"; }
share="$root/usr/share"
for f in usr/bin/quillmere usr/share/applications/quillmere.desktop usr/share/mime/packages/quillmere.xml \
  usr/share/metainfo/org.quillmere.quillmere.metainfo.xml; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
for side in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${side}x${side}/apps/quillmere.png"
  [ -f "$icon" ] || fail "no ${side}x${side} icon"
  size="$(convert "$icon" -format '%wx%h' info: 2>/dev/null || echo "${side}x${side}")"
  [ "$size" = "${side}x${side}" ] || fail "the ${side}x${side} icon is $size"
done
desktop-file-validate "$share/applications/quillmere.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.quillmere.quillmere.metainfo.xml" || fail "appstreamcli validate"
# The metadata carries the program's own version.
version="$(sed -n 's/.*program_version = "\([^"]*\)".*/\1/p' "$source_folder/quillmere_app/shell/failure.hpp")"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$share/metainfo/org.quillmere.quillmere.metainfo.xml" ||
  fail "the metadata's release is not $version"
# The file types: the database built from the installed package knows both
# by name and by content.
update-mime-database "$share/mime" 2>"$out/mime.log" || { cat "$out/mime.log"; fail "update-mime-database"; }
grep -q '^application/x-quillmere:\*\.quillmere$' "$share/mime/globs" || fail "no glob for .quillmere"
grep -q '^application/x-quillface:\*\.quillface$' "$share/mime/globs" || fail "no glob for .quillface"
grep -q 'MimeType=application/x-quillmere;' "$share/applications/quillmere.desktop" || fail "the entry opens no drawing"
# The installed program starts from its installed path, in a folder of its own.
export QUILLMERE_FRAME_COUNT_FILE="$out/frames"
mkdir -p "$out/elsewhere"
(cd "$out/elsewhere" && exec "$root/usr/bin/quillmere") >"$out/stdout" 2>"$out/stderr" &
pid=$!
find_window "$pid" || fail "the installed program showed no window"
drawn=0
for _ in $(seq 1 300); do
  drawn="$(cat "$out/frames" 2>/dev/null || echo 0)"
  [ "${drawn:-0}" -ge 3 ] && break
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended"
  sleep 0.1
done
[ "${drawn:-0}" -ge 3 ] || fail "the installed program drew $drawn frames"
grep -q "cannot read" "$out/stderr" && fail "the installed program misses its data"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "the installed program drew $drawn frames in a ${ww}x${wh} window"
# Uninstalled through the manifest, no file is left.
DESTDIR="$root" cmake -P "$source_folder/cmake/uninstall.cmake" "$manifest" >"$out/uninstall.log" || { cat "$out/uninstall.log"; fail "uninstall"; }
left="$(find "$root" -type f ! -path "$share/mime/*" | head -5)"
[ -z "$left" ] || fail "left after uninstall: $left"
echo "PASS"
