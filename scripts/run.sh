#!/usr/bin/env bash
# Builds the programs (only what is out of date), makes a demo catalog from the sample listings
# with the batch program and starts vantro on the demo catalog. Without a display it runs vantro under Xvfb, waits for the main window, saves a
# screenshot to build/release/demo/screenshot.png, ends the program and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh run

build=build/release
bin=$build/bin
demo=$build/demo
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRO_TESTS=OFF -DVANTRO_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >/dev/null

# The build writes the default INI beside the programs (the four filters, the sample report
# scripts of this tree) once; after that the program keeps its own settings in it (Match Case, the
# dates). It is made again only when the script folder it names is not this tree's, or it lacks a
# filter.
ini=$bin/vantro.ini
if ! grep -qxF "ScriptDir=$root/samples/scripts" "$ini" 2>/dev/null || ! grep -q "^imgimp.so=" "$ini"; then
  rm -f "$ini"
  cmake --build "$build" --target default_ini >/dev/null
fi

# The demo catalog holds all four sample listings and the sample archive: imported from the first,
# the others appended.
# It is made again only when a listing (or this script, which names them) is newer than it.
mkdir -p "$demo"
catalog=$demo/demo.dbf
listings=samples/listings
stale=0
[ -f "$catalog" ] || stale=1
for f in "$listings/INDEX" "$listings/INDEX.TXT" "$listings/HALVEX.IDX" "$listings/FILES.BBS" \
         "$listings/SHAREWARE.ZIP" "$0"; do
  [ "$f" -nt "$catalog" ] && stale=1
done
if [ $stale -eq 1 ]; then
  # A catalog takes its index date from the listing it was made from. The listings are copied
  # beside the demo catalog and dated as an archive of their time would have published them, so
  # Database Info shows a plausible index date instead of the day the tree was checked out.
  copies=$demo/listings
  mkdir -p "$copies"
  cp "$listings/INDEX" "$listings/INDEX.TXT" "$listings/HALVEX.IDX" "$copies/"
  # A FILES.BBS without area headings names its records' directory by the folder it lies in, as
  # on a board's disk; this one's section titles name theirs.
  area=$demo/areas/dosutil
  mkdir -p "$area"
  cp "$listings/FILES.BBS" "$area/"
  touch -d 1994-03-15 "$copies/INDEX" "$copies/INDEX.TXT" "$copies/HALVEX.IDX" "$area/FILES.BBS"
  cli=("$bin/vantro-cli" --ini "$ini")
  "${cli[@]}" import --filter meraimp.so "$copies/INDEX" "$catalog" >/dev/null
  "${cli[@]}" import --append --filter discimp.so "$copies/INDEX.TXT" "$catalog" >/dev/null
  "${cli[@]}" import --append --filter halvimp.so "$copies/HALVEX.IDX" "$catalog" >/dev/null
  "${cli[@]}" import --append --filter bbsimp.so "$area/FILES.BBS" "$catalog" >/dev/null
  "${cli[@]}" import --append --filter imgimp.so "$listings/SHAREWARE.ZIP" "$catalog" >/dev/null
  echo "Demo catalog: $catalog" >&2
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/vantro" "$catalog"
fi

# No display: run under Xvfb, wait for the main window (its title names the catalog), then take a
# picture of the screen and end the program.
shot=$demo/screenshot.png
export VANTRO_BIN=$bin VANTRO_CATALOG=$catalog VANTRO_SHOT=$shot
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  "$VANTRO_BIN/vantro" "$VANTRO_CATALOG" &
  pid=$!
  shown=0
  for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -qE "Vantro [0-9.]+ - "; then shown=1; break; fi
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  import -window root "$VANTRO_SHOT"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  if [ $shown -eq 1 ]; then echo "Screenshot: $VANTRO_SHOT"; exit 0; fi
  echo "The main window did not show; screenshot of the screen as it was: $VANTRO_SHOT" >&2
  exit 1
'
