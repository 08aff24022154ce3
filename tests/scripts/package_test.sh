#!/usr/bin/env bash
# scripts/package makes a Debian package that holds the program, its assets, a desktop entry
# and the icon; unpacked into a temporary folder (as dpkg would install it, without root) the
# program plays a headless level from there, with the package's own assets.
#
#   package_test.sh SOURCE_DIR PROGRAM
set -uo pipefail
source_dir="$1"
program="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$source_dir/scripts/package" --program "$program" --out "$work/out" || { echo "FAIL: scripts/package failed"; exit 1; }
debs=("$work"/out/buzzline_*.deb)
[[ -f "${debs[0]}" ]] || { echo "FAIL: no .deb in $work/out"; exit 1; }
deb="${debs[0]}"
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }

for f in usr/games/buzzline usr/share/buzzline/assets/scenes/index.json usr/share/buzzline/assets/scenes/main.json \
         usr/share/applications/buzzline.desktop usr/share/icons/hicolor/192x192/apps/buzzline.png \
         usr/share/icons/hicolor/512x512/apps/buzzline.png; do
  [[ -f "$work/root/$f" ]] || fail "the package has no $f"
done
[[ -x "$work/root/usr/games/buzzline" ]] || fail "the program is not executable"
grep -qx 'Exec=/usr/games/buzzline' "$work/root/usr/share/applications/buzzline.desktop" || fail "the desktop entry does not start the program"
grep -qx 'Icon=buzzline' "$work/root/usr/share/applications/buzzline.desktop" || fail "the desktop entry has no icon"
depends=$(dpkg-deb -f "$deb" Depends)
for d in fonts-dejavu-core libglfw3 libopenal1 libc6; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done

# A whole headless level played from the unpacked tree.
"$work/root/usr/games/buzzline" --headless --autoplay --seed 1 --one-level --mute --data-dir "$work/data" \
  --summary "$work/summary.json" >"$work/run.log" 2>&1
code=$?
[[ $code -eq 0 ]] || { fail "the unpacked program exited with $code"; cat "$work/run.log"; }
grep -q '"result": *"won"' "$work/summary.json" 2>/dev/null || fail "the level was not won: $(cat "$work/summary.json" 2>/dev/null)"

# The assets it played are the package's: a broken scene list there stops it, naming the file.
echo '{' >"$work/root/usr/share/buzzline/assets/scenes/index.json"
"$work/root/usr/games/buzzline" --headless --frames 2 --mute --data-dir "$work/data" >"$work/broken.log" 2>&1
code=$?
[[ $code -eq 3 ]] || fail "with the package's scene list broken the program exited with $code, not 3"
grep -q "$work/root/usr/share/buzzline/assets" "$work/broken.log" || fail "the error does not name the package's assets: $(cat "$work/broken.log")"

[[ $failed -eq 0 ]] && echo "package: built, unpacked and played"
exit $failed
