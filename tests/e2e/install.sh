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
# The test command installs the checkers; anywhere else a missing one is said, not hidden.
skipped() { echo "SKIPPED: $1 ($2 is not installed: scripts/setup-debian.sh $3)"; }
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
else
  skipped "validating the desktop entry" desktop-file-validate desktop-file-utils
fi

icon_name=$(entry Icon)
icon="$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
[ -f "$icon" ] || fail "no icon $icon_name in hicolor/scalable/apps"
grep -q '<svg' "$icon" || fail "the icon is no SVG"
if command -v xmllint > /dev/null; then
  xmllint --noout "$icon" || fail "the icon is not well-formed XML"
else
  skipped "checking the icon's XML" xmllint libxml2-utils
fi
# Drawn small with librsvg, as a desktop draws its menu icons: a 48x48 picture with something
# on it.
if command -v rsvg-convert > /dev/null; then
  rsvg-convert -w 48 -h 48 -b black "$icon" -o icon.png || fail "librsvg cannot draw the icon"
  [ "$(identify -format '%wx%h' icon.png)" = 48x48 ] || fail "the icon did not draw at 48x48"
  mean=$(identify -format '%[fx:mean]' icon.png)
  awk -v m="$mean" 'BEGIN { exit !(m > 0.1) }' || fail "the icon draws (almost) black: mean $mean"
else
  skipped "drawing the icon" rsvg-convert librsvg2-bin
fi
echo ok
