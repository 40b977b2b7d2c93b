#!/usr/bin/env bash
# The installed program in a real X server: the window must appear at
# 792 x 566, take scores typed as real key events and columns pasted from
# the real clipboard and the primary selection, and save them through the
# save dialog to a GBK record file. Then again on a 1366 x 768 screen
# scaled to 150 %, where the form is larger than the screen: the window
# must fit it, and the keyboard alone must reach the unit name and the
# entry box, add scores and save them. Leaves screenshots in
# BUILD/artifacts.
# Usage: smoke_test.sh BUILD
set -euo pipefail

# Runs a command under an X server of its own. The server picks a free
# display itself (-displayfd), so servers started at the same moment by
# other tests never race for one, as xvfb-run -a's guess can.
with_xvfb() { # screen, command...
    local screen=$1 fifo server display status=0
    shift
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" 2>/dev/null &
    server=$!
    read -r display <"$fifo"
    rm -f "$fifo"
    DISPLAY=:$display "$@" || status=$?
    kill "$server"
    wait "$server" 2>/dev/null || true
    return "$status"
}

if [ "${1:-}" != --inside ] && [ "${1:-}" != --inside-scaled ]; then
    build=$(cd "$1" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    mkdir -p "$build/artifacts"
    with_xvfb 1024x768x24 "$0" --inside "$work" "$build/artifacts"
    with_xvfb 1366x768x24 "$0" --inside-scaled "$work" "$build/artifacts"
    exit
fi

mode=$1
work=$2
artifacts=$3
fail() { echo "smoke test: $*" >&2; import -window root "$artifacts/smoke-failed.png" 2>/dev/null || true; exit 1; }
wait_for() { # seconds, command...
    local limit=$(( $1 * 10 )); shift
    for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

if [ "$mode" = --inside-scaled ]; then
    home="$work/scaled"
    mkdir -m 700 "$home"
    export LANG=C HOME="$home" XDG_RUNTIME_DIR="$home" QT_SCALE_FACTOR=1.5
    "$work/prefix/bin/tallimer" &
    app=$!
    trap 'kill $app 2>/dev/null || true' EXIT
    wait_for 20 xdotool search --name '^Tallimer V1.1$' || fail "the scaled window did not appear"
    window=$(xdotool search --name '^Tallimer V1.1$' | head -n 1)
    sleep 0.5 # the window is fitted again once it is on the screen
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" -gt 1366 ] || [ "$HEIGHT" -gt 768 ] || [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] ||
        [ $((X + WIDTH)) -gt 1366 ] || [ $((Y + HEIGHT)) -gt 768 ]; then
        fail "at 150 % the window is ${WIDTH}x${HEIGHT} at ${X},${Y}, beyond the 1366x768 screen"
    fi
    # Keyboard only: from the entry box round to the unit name, whose Enter
    # leads back to the entry box; a score, then Tab to the save button.
    xdotool key --delay 50 Tab Tab Tab Tab
    xdotool type --delay 30 "Class3"
    xdotool key Return
    xdotool type --delay 30 "88"
    xdotool key Return
    sleep 0.3
    import -window root "$artifacts/smoke-150.png"
    xdotool key --delay 50 Tab Tab Tab space
    wait_for 20 xdotool search --name 'Save|保存' || fail "the save dialog did not appear at 150 %"
    sleep 0.5
    xdotool type --delay 20 "$home/record"
    xdotool key Return
    wait_for 10 test -s "$home/record.txt" || fail "no record file was written at 150 %"
    # The focus stayed in the entry box: the next score goes there, and the
    # second save adds to the same file without a dialog.
    sleep 0.3
    xdotool type --delay 30 "92"
    xdotool key Return
    xdotool key --delay 50 Tab Tab Tab space
    wait_for 10 test "$(grep -c '参考人数' <(iconv -f GBK -t UTF-8 "$home/record.txt"))" = 2 ||
        fail "the second save at 150 % did not reach the record file"
    text=$(iconv -f GBK -t UTF-8 "$home/record.txt")
    grep -q '^单位名称：Class3' <<<"$text" || fail "the unit name typed at 150 % is not in the record"
    grep -q '^参考人数：2' <<<"$text" || fail "the second block at 150 % does not hold 2 scores"
    grep -q '^平 均 分：90' <<<"$text" || fail "the mean at 150 % is not 90"
    kill -0 $app || fail "the program ended at 150 %"
    echo "smoke test: at 150 % on 1366x768 the window is ${WIDTH}x${HEIGHT}; unit, scores and saves by keyboard; screenshot in $artifacts/smoke-150.png"
    exit
fi

export LANG=C HOME="$work" XDG_RUNTIME_DIR="$work"
"$work/prefix/bin/tallimer" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT

wait_for 20 xdotool search --name '^Tallimer V1.1$' || fail "the window did not appear"
window=$(xdotool search --name '^Tallimer V1.1$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" != 792 ] || [ "$HEIGHT" != 566 ]; then
    fail "the window is ${WIDTH}x${HEIGHT}, not 792x566"
fi

# Scores typed into the entry box, which holds the focus from the start;
# the letter and the minus sign are filtered out.
for score in 85 9a0.5 7-7; do
    xdotool type --delay 30 -- "$score"
    xdotool key Return
done
# A column copied from elsewhere, pasted with Ctrl+V into the entry box.
printf '60\r\n70\r\n95\r\n' | xclip -selection clipboard
xdotool key ctrl+v
# Two more selected elsewhere, pasted from the primary selection with the
# middle button over the entry box, as X11 programs paste.
printf '50\n65\n' | xclip -selection primary
xdotool mousemove --window "$window" 700 509 click 2
sleep 0.5
import -window root "$artifacts/smoke.png" # the band bars beside the counts

# Tab to the save button, press it, and answer the save dialog with the
# whole name of a file that is there already, so that the dialog's name
# completion shows; the score typed right after the dialog has closed must
# reach the list, not the completion.
: >"$work/record.txt"
xdotool key --delay 50 Tab Tab Tab space
wait_for 20 xdotool search --name 'Save|保存' || fail "the save dialog did not appear"
sleep 0.5
xdotool type --delay 20 "$work/record.txt"
sleep 0.3
xdotool key Return
wait_for 10 test -s "$work/record.txt" || fail "no record file was written"
xdotool type --delay 30 "77"
xdotool key Return

text=$(iconv -f GBK -t UTF-8 "$work/record.txt")
grep -q '^参考人数：8' <<<"$text" || fail "the record does not hold 8 scores"
grep -q '^平 均 分：74.0625' <<<"$text" || fail "the record's mean is not 74.0625"

# Typed on without looking at the screen. A stray Tab puts the focus on
# 清除数据, which right after a save would clear without a question: the
# score typed then must reach the list all the same.
sleep 0.3
xdotool key Tab
xdotool type --delay 30 "85"
xdotool key Return
# What a Chinese input method types in Chinese punctuation mode: full-width
# digits and "。" as the decimal point, here as real key events.
LC_ALL=C.UTF-8 xdotool type --delay 30 "８７。５" # xdotool reads its text in the locale's encoding
xdotool key Return
xdotool key --delay 50 Tab Tab Tab space
wait_for 10 test "$(grep -c '参考人数' <(iconv -f GBK -t UTF-8 "$work/record.txt"))" = 2 ||
    fail "the second save did not reach the record file"
text=$(iconv -f GBK -t UTF-8 "$work/record.txt")
grep -q '^参考人数：11' <<<"$text" || fail "the second block does not hold 11 scores"
grep -q '^总    分：842[[:space:]]*$' <<<"$text" ||
    fail "the second block's total is not 842: a score after the dialog or a stray Tab, or 87。5 typed full-width, went astray"
kill -0 $app || fail "the program ended"
echo "smoke test: window 792x566, 3 scores typed, 3 pasted and 2 middle-button pasted, record saved; scores typed after the save dialog, after a stray Tab and full-width kept; screenshot in $artifacts/smoke.png"
echo "1 passed, 0 failed"
