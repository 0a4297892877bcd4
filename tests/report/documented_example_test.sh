#!/usr/bin/env bash
# The worked example of the report reference, as the man page vantro-script(5) and the help file
# print it: the script is the same in both, vantro-cli runs it over the sample listings, and what
# it writes is what the man page shows, line for line (the page's " ..." stands for the lines it
# leaves out). The error the reference promises for a misplaced header is the one given.
# Usage: documented_example_test.sh VANTRO_CLI SOURCE_DIR
set -uo pipefail
cli=$(realpath "$1")
source_dir=$(realpath "$2")
page=$source_dir/report/vantro-script.5
help=$source_dir/resources/vthelp.hlp
listings=$source_dir/samples/listings
plugins=$(dirname "$cli")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The lines of the man page's example block that starts with the given text, as the reader sees
# them (roff's \e is a backslash, \- a minus).
man_block() {
  awk -v first="$1" '
    /^\.EX/ { inblock = 1; taking = 0; next }
    /^\.EE/ { if (taking) exit; inblock = 0; next }
    inblock && !taking && index($0, first) == 1 { taking = 1 }
    taking { print }
  ' "$page" | sed -e 's/\\e/\\/g' -e 's/\\-/-/g'
}
# The help's <pre> block that starts with the given text.
help_block() {
  awk -v first="$1" '
    index($0, "<pre>" first) == 1 { taking = 1; sub(/^<pre>/, "") }
    taking { done = sub(/<\/pre>.*$/, ""); print; if (done) exit }
  ' "$help" | sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
}

man_block "; Files I want" >"$work/wanted.rpt"
help_block "; Files I want" >"$work/help.rpt"
[ -s "$work/wanted.rpt" ] || fail "no example script in $page"
diff -u "$work/wanted.rpt" "$work/help.rpt" >"$work/diff" || fail "the help's example differs: $(cat "$work/diff")"

# The demo catalog: the three listings in the order the README imports them.
"$cli" import --filter "$plugins/meraimp.so" "$listings/INDEX" "$work/demo.dbf" >/dev/null 2>&1 &&
  "$cli" import --append --filter "$plugins/discimp.so" "$listings/INDEX.TXT" "$work/demo.dbf" >/dev/null 2>&1 &&
  "$cli" import --append --filter "$plugins/halvimp.so" "$listings/HALVEX.IDX" "$work/demo.dbf" >/dev/null 2>&1 ||
  fail "the demo catalog could not be made"

cd "$work" || exit 1
"$cli" report wanted.rpt demo.dbf --dir archiver --mark 0-9 --out wanted.txt --time 1994-03-15T09:00:00 \
  2>"$work/report.log" || fail "the example did not run: $(cat "$work/report.log")"
tr -d '\r' <wanted.txt >written.txt

# Every line the page shows comes in the written report, in that order.
man_block "Files I want - " >shown.txt
[ -s shown.txt ] || fail "no example output in $page"
line=0
while IFS= read -r expected; do
  [ "$expected" = " ..." ] && continue
  found=0
  while IFS= read -r got; do
    line=$((line + 1))
    if [ "$got" = "$expected" ]; then
      found=1
      break
    fi
  done < <(tail -n +$((line + 1)) written.txt)
  [ $found -eq 1 ] || fail "the report lacks the shown line \"$expected\"; it wrote:
$(cat written.txt)"
done <shown.txt
grep -q -- "- page 2 -" written.txt || fail "the report does not end with page 2"

# The second header line below the record line: stopped there, with the promised message.
awk 'NR == 6 { held = $0; next } { print } /^record / { print held }' wanted.rpt >misplaced.rpt
"$cli" report misplaced.rpt demo.dbf --dir archiver --out misplaced.txt 2>misplaced.log
status=$?
[ $status -eq 5 ] || fail "the misplaced header gave exit status $status"
grep -q "header section after body at line 8" misplaced.log || fail "the misplaced header said: $(cat misplaced.log)"
echo PASS
