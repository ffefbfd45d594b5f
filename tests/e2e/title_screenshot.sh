# The title picture the game object draws at start-up is presented in the first frame.
source "$(dirname "$0")/lib.sh"
"$GAME" --headless --seed 1 --frames 100 --screenshot 0:title.bmp --screenshot 99:title99.bmp
expect_screenshot title.bmp
expect_screenshot title99.bmp
cmp -s title.bmp title99.bmp && fail "the title does not move"
echo ok
