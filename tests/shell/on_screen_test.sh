#!/usr/bin/env bash
# The desktop program on a real X display with a window manager: Xvfb and openbox, driven by
# xdotool. Opens the Filters dialog from the main window, clicks the main window and checks that
# the dialog is still above it (it is owned by the main window), that it and the Open dialog after
# it carry the program's icon and name the main window as their owner, and that Ctrl+Q ends the
# program. Skipped (exit 77) when Xvfb, openbox, xdotool or xprop is missing.
# Usage: on_screen_test.sh VANTRO VANTRO_CLI SOURCE_DIR
set -uo pipefail
vantro=$1
cli=$2
source_dir=$3

for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Waits until the command succeeds, for at most the given seconds (a loaded machine is slow;
# nothing here depends on how long anything takes, only on its happening).
wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>"$work/xvfb.log" & echo "pid $!")
read -r _ xvfb_pid <&3
pids+=("$xvfb_pid")
read -r -t 60 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for 60 wm_running || fail "openbox did not start"

# A small catalog and an INI with the three filters.
cat >"$work/vantro.ini" <<INI
[Settings]
Case=off
[Filters]
$(dirname "$vantro")/meraimp.so=MERA INDEX listing
$(dirname "$vantro")/discimp.so=CD-ROM directory listing
$(dirname "$vantro")/halvimp.so=Halvex IDX index
INI
"$cli" --ini "$work/vantro.ini" import --filter "$(dirname "$vantro")/meraimp.so" \
  "$source_dir/samples/listings/INDEX" "$work/demo.dbf" >/dev/null 2>&1 || fail "no demo catalog"

cd "$work" || exit 1
"$vantro" --ini "$work/vantro.ini" "$work/demo.dbf" >"$work/vantro.log" 2>&1 &
vantro_pid=$!
pids+=("$vantro_pid")

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
main=""
main_shown() { main=$(window_named "^Vantro 2\.1 - "); [ -n "$main" ]; }
wait_for 60 main_shown || fail "the main window did not show: $(cat "$work/vantro.log")"
# The splash closes on its own (or on a click); then the main window takes input.
splash_gone() { [ -z "$(window_named '^About$')" ]; }
wait_for 60 splash_gone || fail "the splash did not close"

owner_of() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1; }
has_icon() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q "Icon ("; }
hex() { printf '0x%x' "$1"; }
# The client windows from the bottom of the stack to the top, as the window manager keeps them.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,/ /g'; }
above() {  # above A B: A is higher in the stack than B
  local order position_a=-1 position_b=-1 i=0
  for w in $(stacking); do
    [ "$((w))" -eq "$(($1))" ] && position_a=$i
    [ "$((w))" -eq "$(($2))" ] && position_b=$i
    i=$((i + 1))
  done
  [ $position_a -gt $position_b ] && [ $position_b -ge 0 ]
}
# Every event sent to the window manager before this is handled once it has answered a request
# that changes a root property: it takes its events in order.
wm_caught_up() {
  local count
  count=$(xprop -root _NET_NUMBER_OF_DESKTOPS | grep -o '[0-9]*$')
  xdotool set_num_desktops $((count + 1))
  wait_for 30 eval '[ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | grep -o "[0-9]*$")" = "$((count + 1))" ]'
}

has_icon "$main" || fail "the main window has no icon"

# File Import opens the Filters dialog: Alt+F, and once the menu is on screen, I.
visible_windows() { xdotool search --onlyvisible --pid "$vantro_pid" 2>/dev/null | wc -l; }
before=$(visible_windows)
menu_open() { [ "$(visible_windows)" -gt "$before" ]; }
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers alt+f
wait_for 60 menu_open || fail "Alt+F did not open the File menu"
xdotool key i
filters=""
filters_shown() { filters=$(window_named "^Filters$"); [ -n "$filters" ]; }
wait_for 60 filters_shown || fail "the Filters dialog did not show"
[ "$(owner_of "$filters")" = "$(hex "$main")" ] || fail "the Filters dialog is not owned by the main window"
has_icon "$filters" || fail "the Filters dialog has no icon"
wait_for 30 above "$filters" "$main" || fail "the Filters dialog did not open above the main window"

# A click on the main window (on its Description box, far from the dialog) must not bury the
# dialog beneath it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 30)) click 1
wm_caught_up || fail "the window manager did not answer"
above "$filters" "$main" || fail "a click on the main window raised it above the Filters dialog: $(stacking)"

# A filter from the list, then OK: the Open dialog for its listing, owned and with the icon
# too. The list's first line lies near the top of the dialog; should a font put it lower, the
# next try clicks further down (OK without a filter picked does nothing).
eval "$(xdotool getwindowgeometry --shell "$filters")"
opened=""
open_shown() { opened=$(window_named "^Open File$"); [ -n "$opened" ]; }
for down in 26 42 58; do
  [ -n "$(window_named "^Filters$")" ] || break
  xdotool mousemove $((X + 40)) $((Y + down)) click 1
  xdotool key Return
  wait_for 20 open_shown && break
done
wait_for 60 open_shown || fail "the Open dialog did not show"
[ "$(owner_of "$opened")" = "$(hex "$main")" ] || fail "the Open dialog is not owned by the main window"
has_icon "$opened" || fail "the Open dialog has no icon"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 10)) $((Y + HEIGHT - 10)) click 1
wm_caught_up || fail "the window manager did not answer"
above "$opened" "$main" || fail "a click on the main window raised it above the Open dialog: $(stacking)"
xdotool key Escape
open_gone() { [ -z "$(window_named '^Open File$')" ]; }
wait_for 60 open_gone || fail "Escape did not close the Open dialog"

# Ctrl+Q is File Exit.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+q
program_ended() { ! kill -0 "$vantro_pid" 2>/dev/null; }
wait_for 60 program_ended || fail "Ctrl+Q did not end the program"
echo "PASS"
