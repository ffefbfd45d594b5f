# `cmake --install` into a fresh prefix: the executable, which runs from anywhere with its assets
# inside it, the desktop entry that starts it by name, and the icon that entry names.
source "$(dirname "$0")/lib.sh"
build="$(dirname "$GAME")"
prefix="$WORK/prefix"
cmake --install "$build" --prefix "$prefix" > install.log || fail "install failed: $(cat install.log)"

game="$prefix/bin/veldrane"
[ -x "$game" ] || fail "no executable in bin/"
mkdir empty
(cd empty && "$game" --help | grep -q -- "--window") || fail "the installed game does not run"
(cd empty && "$game" --headless --frames 3 --trace trace.txt --screenshot 2:title.bmp) ||
  fail "the installed game does not start"
(cd empty && expect_screenshot title.bmp)

desktop="$prefix/share/applications/veldrane.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
[ "$(head -n 1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry has no [Desktop Entry] group"
entry() { awk -F= -v k="$1" '$1 == k { print substr($0, length(k) + 2); exit }' "$desktop"; }
[ "$(entry Type)" = Application ] || fail "Type is not Application"
[ "$(entry Name)" = VELDRANE ] || fail "Name is '$(entry Name)'"
[ "$(entry Terminal)" = false ] || fail "the game would start in a terminal"
exec_cmd=$(entry Exec)
[ -x "$prefix/bin/${exec_cmd%% *}" ] || fail "Exec=$exec_cmd is not the installed executable"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi

icon_name=$(entry Icon)
icon="$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
[ -f "$icon" ] || fail "no icon $icon_name in hicolor/scalable/apps"
if command -v xmllint > /dev/null; then
  xmllint --noout "$icon" || fail "the icon is not well-formed XML"
fi
grep -q '<svg' "$icon" || fail "the icon is no SVG"
# Drawn small, as a menu would: a 48x48 picture with something on it. librsvg, which desktops
# draw icons with, where it is installed; else ImageMagick's own renderer, which leaves
# gradients out, so that only the stars and outlines must show.
if command -v rsvg-convert > /dev/null; then
  rsvg-convert -w 48 -h 48 -b black "$icon" -o icon.png || fail "librsvg cannot draw the icon"
  floor=0.1
else
  convert -background black "$icon" -resize '48x48!' icon.png || fail "the icon cannot be drawn"
  floor=0.01
fi
[ "$(identify -format '%wx%h' icon.png)" = 48x48 ] || fail "the icon did not draw at 48x48"
mean=$(identify -format '%[fx:mean]' icon.png)
awk -v m="$mean" -v f="$floor" 'BEGIN { exit !(m > f) }' ||
  fail "the icon draws (almost) black: mean $mean"
echo ok
