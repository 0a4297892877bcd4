#!/usr/bin/env bash
# The desktop program on a real X display with a window manager: Xvfb and openbox, driven by
# xdotool. Opens the Filters dialog from the main window, clicks the main window and checks that
# the dialog is still above it (it is owned by the main window), that it and the Open dialog after
# it carry the program's icon and name the main window as their owner. A click on the main window
# while Database Information is open leaves the keys with the dialog. The import and the search
# progress dialogs stay above the main window and keep the activation when it is clicked, before
# and after Minimize and restore. Ctrl+Q ends the program. At twice the scale, the main window,
# the help and the search dialog open wholly on the screen. The main window opens where the last
# run left it, and on the screen when that place is off it.
# Skipped (exit 77) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
# Usage: on_screen_test.sh VANTRO VANTRO_CLI SOURCE_DIR TEST_FILTER SLOW_READS
#   TEST_FILTER: the tests' filter library (its listing says which records, how slowly);
#   SLOW_READS: the library preloaded into the program that slows a catalog's chunk reads.
set -uo pipefail
vantro=$1
cli=$2
source_dir=$3
test_filter=$4
slow_reads=$5

for tool in Xvfb openbox xdotool xprop xwininfo; do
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
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log" & echo "pid $!")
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
$test_filter=Test records
INI
"$cli" --ini "$work/vantro.ini" import --filter "$(dirname "$vantro")/meraimp.so" \
  "$source_dir/samples/listings/INDEX" "$work/demo.dbf" >/dev/null 2>&1 || fail "no demo catalog"

# A listing that the test filter delivers slowly, for as long as the test likes; a catalog of a
# few megabytes whose search the preloaded library slows down.
printf 'SLOW 20\nN 1000000 SLOWLY\n' >"$work/slow.tst"
printf 'N 300000 BIG\n' >"$work/big.tst"
"$cli" --ini "$work/vantro.ini" import --filter "$test_filter" "$work/big.tst" "$work/big.dbf" >/dev/null 2>&1 ||
  fail "no big catalog"
# Without the index the import leaves beside it: the search reads every chunk.
find "$work" -maxdepth 1 -name 'big.*' ! -name big.dbf ! -name big.dir ! -name big.tst -delete

cd "$work" || exit 1
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
main=""
main_shown() { main=$(window_named "^Vantro 2\.1 - "); [ -n "$main" ]; }
# The splash closes on its own (or on a click); then the main window takes input.
splash_gone() { [ -z "$(window_named '^About$')" ]; }
# Starts the program on $catalog (with the environment settings given) and waits for its main
# window. The preloaded library slows only the reads of whole catalog chunks, and the search
# reads them one after the other.
start_program() {
  env "$@" LD_PRELOAD="$slow_reads" SLOW_READS_MS=100 VANTRO_SCAN_THREADS=1 ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    "$vantro" --ini "$work/vantro.ini" "$catalog" >"$work/vantro.log" 2>&1 &
  vantro_pid=$!
  pids+=("$vantro_pid")
  wait_for 60 main_shown || fail "the main window did not show: $(cat "$work/vantro.log")"
  wait_for 60 splash_gone || fail "the splash did not close"
}
catalog="$work/demo.dbf"
start_program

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

# Where a window's inside lies on the screen (xdotool's own figure counts the title bar in).
inside_of() {  # sets IX IY IW IH
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  IX=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  IY=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  IW=$(sed -n 's/^ *Width: *//p' <<<"$info")
  IH=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [ -n "$IX" ] && [ -n "$IH" ]
}
# Clicks a point of a dialog given in its template's units (x, y of a template w by h wide).
click_in() {
  inside_of "$1" || return 1
  xdotool mousemove $((IX + IW * $2 / $4)) $((IY + IH * $3 / $5)) click 1
}
click_main() {
  inside_of "$main" || return 1
  xdotool mousemove $((IX + IW / 2)) $((IY + IH - 30)) click 1
}
active_is() { [ "$(($(xprop -root _NET_ACTIVE_WINDOW | grep -o '0x[0-9a-f]*' | head -1)))" -eq "$(($1))" ]; }
state_is() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: $2"; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
unmapped() { ! mapped "$1"; }
# The window, border and title bar included, lies wholly on the 1280 by 1024 screen.
wholly_on_screen() {
  inside_of "$1" || return 1
  local left right top bottom
  read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ,)"
  [ -n "${bottom:-}" ] || return 1
  [ $((IX - left)) -ge 0 ] && [ $((IY - top)) -ge 0 ] &&
    [ $((IX + IW + right)) -le 1280 ] && [ $((IY + IH + bottom)) -le 1024 ]
}
where() { inside_of "$1" && echo "${IW}x${IH} at $IX,$IY, frame $(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)"; }

# A click on the main window, disabled under Database Information, gives the activation back to
# the dialog: its Return still closes it.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers alt+i
wait_for 60 menu_open || fail "Alt+I did not open the Info menu"
xdotool key d
info=""
info_shown() { info=$(window_named "^Database Information$"); [ -n "$info" ]; }
wait_for 60 info_shown || fail "Database Information did not show"
wait_for 30 active_is "$info" || fail "Database Information did not take the activation"
click_main || fail "no main window to click"
wm_caught_up || fail "the window manager did not answer"
wait_for 30 active_is "$info" || fail "a click on the main window took the activation from Database Information"
xdotool key Return
info_gone() { [ -z "$(window_named '^Database Information$')" ]; }
wait_for 60 info_gone || fail "Return did not close Database Information after a click on the main window"

# A progress dialog (import or search) stays above the main window, and keeps the activation, when
# the main window is clicked: while it runs, and again after Minimize and restore (the main window
# is hidden meanwhile, and the window manager takes it for a new window when it comes back).
# Arguments: the dialog, and the places of its Minimize and Cancel buttons in template units.
check_progress_dialog() {
  local dialog=$1 what=$2
  click_main || fail "no main window to click"
  wm_caught_up || fail "the window manager did not answer"
  above "$dialog" "$main" || fail "a click on the main window raised it above the $what dialog: $(stacking)"
  wait_for 30 active_is "$dialog" || fail "a click on the main window took the activation from the $what dialog"

  click_in "$dialog" "$3" "$4" 150 76 || fail "no $what dialog to click"
  wait_for 60 state_is "$dialog" Iconic || fail "Minimize did not make the $what dialog an icon"
  wait_for 60 unmapped "$main" || fail "Minimize did not hide the main window"
  # Restored as a task bar restores a window: the window manager is asked to activate it.
  xdotool windowactivate "$dialog" >/dev/null 2>&1
  wait_for 60 state_is "$dialog" Normal || fail "the $what dialog was not restored"
  wait_for 60 mapped "$main" ||
    fail "restoring the $what dialog did not bring the main window back: $(xprop -id "$dialog" WM_STATE _NET_WM_STATE; xwininfo -id "$main" | grep "Map State"; xprop -id "$main" WM_STATE; cat "$work/vantro.log")"
  wm_caught_up || fail "the window manager did not answer"
  click_main || fail "no main window to click"
  wm_caught_up || fail "the window manager did not answer"
  above "$dialog" "$main" ||
    fail "after Minimize and restore a click on the main window raised it above the $what dialog: $(stacking)"
  wait_for 30 active_is "$dialog" ||
    fail "after Minimize and restore a click on the main window took the activation from the $what dialog"

  click_in "$dialog" "$5" "$6" 150 76 || fail "no $what dialog to click"
}

# File Import of the slow listing, by keyboard alone: Tab from OK over Cancel (and the disabled
# Info) to the list, End for its last filter, Return to confirm it.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers alt+f
wait_for 60 menu_open || fail "Alt+F did not open the File menu"
xdotool key i
wait_for 60 filters_shown || fail "the Filters dialog did not show"
xdotool key Tab Tab End Return
wait_for 60 open_shown || fail "the keyboard did not pick a filter in the Filters dialog"
xdotool type --delay 20 "$work/slow.tst"
xdotool key Return
saved=""
save_shown() { saved=$(window_named "^Save Converted File As$"); [ -n "$saved" ]; }
wait_for 60 save_shown || fail "the dialog for the new catalog did not show"
xdotool type --delay 20 "$work/slow.dbf"
xdotool key Return
importing=""
import_shown() { importing=$(window_named "^Vantro - Importing$"); [ -n "$importing" ]; }
wait_for 60 import_shown || fail "the import dialog did not show"
wait_for 30 above "$importing" "$main" || fail "the import dialog did not open above the main window"
check_progress_dialog "$importing" import 101 68 48 68
completed=""
completed_shown() { completed=$(window_named "^Index Import$"); [ -n "$completed" ]; }
wait_for 60 completed_shown || fail "Cancel did not end the import"
wait_for 30 active_is "$completed" || xdotool windowactivate "$completed" >/dev/null 2>&1
xdotool key Return
completed_gone() { [ -z "$(window_named '^Index Import$')" ]; }
wait_for 60 completed_gone || fail "Return did not close the import's last message"

# Open the big catalog, then search it for what it does not hold.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+o
wait_for 60 open_shown || fail "Ctrl+O did not show the Open dialog"
xdotool type --delay 20 "$work/big.dbf"
xdotool key Return
big_current() { [ -n "$(window_named '^Vantro 2\.1 - .*big\.dbf$')" ]; }
wait_for 60 big_current || fail "Open did not make the big catalog current"
start_search() {
  click_main || fail "no main window to click"
  xdotool type --delay 20 "nowhere to be found"
  xdotool key Return
  searching=""
  search_shown() { searching=$(window_named "^Vantro - Searching$"); [ -n "$searching" ]; }
  wait_for 60 search_shown || fail "Go... did not start the search"
}
start_search
wait_for 30 above "$searching" "$main" || fail "the search dialog did not open above the main window"
check_progress_dialog "$searching" search 98 67 51 67
search_gone() { [ -z "$(window_named '^Vantro - Searching$')" ]; }
wait_for 60 search_gone || fail "Cancel did not end the search"

# Ctrl+Q is File Exit.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+q
program_ended() { ! kill -0 "$vantro_pid" 2>/dev/null; }
wait_for 60 program_ended || fail "Ctrl+Q did not end the program"

# At twice the scale the windows are larger than their places leave room for: the main window,
# the help and the search dialog each open wholly on the screen.
catalog="$work/big.dbf"
start_program QT_SCALE_FACTOR=2
wait_for 30 wholly_on_screen "$main" || fail "at scale 2 the main window is not wholly on the screen: $(where "$main")"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key F1
help=""
help_shown() { help=$(window_named "^Vantro Help$"); [ -n "$help" ]; }
wait_for 60 help_shown || fail "F1 did not show the help"
wait_for 30 wholly_on_screen "$help" || fail "at scale 2 the help is not wholly on the screen: $(where "$help")"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
start_search
wait_for 30 wholly_on_screen "$searching" ||
  fail "at scale 2 the search dialog is not wholly on the screen: $(where "$searching")"
click_in "$searching" 51 67 150 76 || fail "no search dialog to click"
wait_for 60 search_gone || fail "Cancel did not end the search"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+q
wait_for 60 program_ended || fail "Ctrl+Q did not end the program at scale 2"

# The main window opens where the last run left it; a place kept from a larger screen opens
# wholly on this one.
set_position() {
  sed -i '/^WindowPosition=/d' "$work/vantro.ini"
  sed -i "s/^\[Settings\]\$/[Settings]\nWindowPosition=$1/" "$work/vantro.ini"
}
inside_at() { inside_of "$main" && [ "$IX" = "$1" ] && [ "$IY" = "$2" ]; }
quit_program() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+q
  wait_for 60 program_ended || fail "Ctrl+Q did not end the program"
}
set_position 3000,-500
catalog="$work/demo.dbf"
start_program
wait_for 30 wholly_on_screen "$main" || fail "a place kept off the screen did not open on it: $(where "$main")"
quit_program
# Placed by its inside, as the window manager frames it: the same place run after run.
set_position 400,300
for run in 1 2; do
  start_program
  wait_for 30 inside_at 400 300 || fail "the main window did not open where the last run left it: $(where "$main")"
  quit_program
  # The File menu's list: its number opens the catalog opened the time before this one.
  if [ $run = 1 ]; then
    start_program
    xdotool windowactivate --sync "$main" >/dev/null 2>&1
    before=$(visible_windows)
    xdotool key --clearmodifiers alt+f
    wait_for 60 menu_open || fail "Alt+F did not open the File menu"
    xdotool key 2
    wait_for 60 big_current || fail "File 2 did not open the catalog opened before: $(grep File "$work/vantro.ini")"
    quit_program
    catalog="$work/demo.dbf"
  fi
  grep -qx 'WindowPosition=400,300' "$work/vantro.ini" ||
    fail "the main window's place moved between runs: $(grep WindowPosition "$work/vantro.ini")"
done
echo "PASS"

