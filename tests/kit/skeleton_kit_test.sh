#!/usr/bin/env bash
# Installs the build into a scratch prefix, configures and builds the installed skeleton filter
# against that prefix alone (CMAKE_PREFIX_PATH, nothing from the source tree), checks what the
# plug-in exports, and imports listings through it with the installed vantro-cli.
# Arguments: the build folder, cmake, the C++ compiler.
set -euo pipefail
build=$1
cmake=$2
cxx=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vantro-kit.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a step with its output kept aside, and shows that output when the step fails.
step() {
  local what=$1
  shift
  "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; fail "$what"; }
}

prefix=$work/prefix
step "cmake --install" "$cmake" --install "$build" --prefix "$prefix"
for f in include/vantro/filter_contract.h include/vantro/filter_info_dialog.h include/vantro/filter_kit.h \
         include/vantro/filters/common/filter_library.h include/vantro/platform/window.h \
         lib/vantro/libvantro-platform.so lib/vantro/bbsimp.so bin/vantro-cli bin/vantro-filter-check \
         share/vantro/filter-skeleton/CMakeLists.txt share/vantro/filter-skeleton/fuzz_skelimp.cpp \
         share/vantro/filter-skeleton/writing-a-filter.md; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ -n "$(find "$prefix" -name libvantro-filter-kit.a)" ] || fail "the kit's archive is not installed"

# Out of tree: the installed skeleton is copied away from the prefix, as a user would start.
cp -r "$prefix/share/vantro/filter-skeleton" "$work/myfilter"
step "configuring the skeleton" "$cmake" -S "$work/myfilter" -B "$work/myfilter/build" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
step "building the skeleton" "$cmake" --build "$work/myfilter/build"
# No build type asked for: an optimised one all the same.
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$work/myfilter/build/CMakeCache.txt" ||
  fail "the skeleton builds without optimisation when no build type is given"
plugin=$work/myfilter/build/skelimp.so
[ -f "$plugin" ] || fail "the skeleton built no skelimp.so"

# The six entry points, the load hook and the resource table, and nothing else.
exports=$(nm -D --defined-only "$plugin" | awk '{print $3}' | grep -vxE '_edata|_end|__bss_start|_init|_fini' |
  sort | tr '\n' ' ')
expected="CLOSEINDEXFILE GETFILTERINFO GETIMPORTSTATUS INFOFILTER LIBMAIN OPENINDEXFILE PlatformModuleResources READNEXTRECORD "
[ "$exports" = "$expected" ] || fail "the plug-in exports: $exports"
# It links the platform's core from the installed copy, and no Qt.
needed=$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
case " $needed" in *" libvantro-platform.so "*) ;; *) fail "the plug-in does not link the platform core: $needed" ;; esac
case "$needed" in *libQt* | *libvantro-platform-qt*) fail "the plug-in links the Qt views: $needed" ;; esac

cli=$prefix/bin/vantro-cli
ini=$work/vantro.ini
printf '[Filters]\nskelimp.so=Skeleton listing\nbbsimp.so=FILES.BBS area listing (FILES.BBS)\n' >"$ini"

step "importing the skeleton's sample" "$cli" --ini "$ini" import --filter "$plugin" \
  "$work/myfilter/SAMPLE.LST" "$work/sample.dbf"
"$cli" search "$work/sample.dbf" --name . --format tsv >"$work/sample.tsv" || fail "search"
tab=$'\t'
cat >"$work/expected.tsv" <<TSV
Drive${tab}Directory${tab}Name${tab}Version${tab}Size${tab}Type${tab}Date${tab}Descript
${tab}utils${tab}PKTOOL.ZIP${tab}${tab}48213${tab}${tab}940312${tab}Packs and unpacks archives
${tab}utils${tab}DIRSORT.EXE${tab}${tab}9120${tab}${tab}930801${tab}Sorts directory listings by date
${tab}games${tab}MAZE3D.ZIP${tab}${tab}201877${tab}${tab}940105${tab}A maze seen from the inside
${tab}games${tab}CARDS.ZIP${tab}${tab}${tab}${tab}921130${tab}Solitaire, no size given
TSV
diff "$work/expected.tsv" "$work/sample.tsv" >&2 || fail "the sample's records"

# A faulty line: the filter's own message, exit 1, the record before it kept.
printf 'A.ZIP|1|930101|kept\r\nno bars here\r\nB.ZIP|2|930102|never read\r\n' >"$work/bad.lst"
status=0
"$cli" --ini "$ini" import --filter "$plugin" "$work/bad.lst" "$work/bad.dbf" 2>"$work/bad.err" || status=$?
[ $status -eq 1 ] || fail "a faulty listing exits $status"
grep -qF "Line 2 is not NAME|SIZE|DATE|text." "$work/bad.err" || fail "no fault message: $(cat "$work/bad.err")"
"$cli" info "$work/bad.dbf" >"$work/bad.info" || fail "info"
grep -qE '^# records: +1$' "$work/bad.info" || fail "the record before the fault is not kept"

# The skeleton's fuzz template builds with Clang and runs clean over its sample for a short while.
# (Not against a sanitizer build's platform library, which carries GCC's run-time, not Clang's.)
if readelf -d "$prefix/lib/vantro/libvantro-platform.so" | grep -q 'NEEDED.*lib[a-z]*san'; then
  echo "the installed platform library is a sanitizer build: the fuzz template is not built"
elif command -v clang++ >/dev/null; then
  step "configuring the fuzz template" "$cmake" -S "$work/myfilter" -B "$work/fuzz" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER=clang++ -DSKELIMP_FUZZ=ON
  step "building the fuzz template" "$cmake" --build "$work/fuzz"
  mkdir -p "$work/corpus" && cp "$work/myfilter/SAMPLE.LST" "$work/corpus/"
  step "running the fuzz template" env TMPDIR="$work" "$work/fuzz/fuzz_skelimp" -runs=2000 -seed=1 "$work/corpus"
else
  echo "clang++ not found: the fuzz template is not built"
fi

# What the skeleton inherits from the kit. A number is never cut: a size of 9 digits makes the
# record too long, and the host refuses that record rather than keep 7 of its digits. A name too
# long for its field is cut and opens the description, a long folder keeps its end; UTF-8 becomes
# code page 437. The tail of an over-long line after a NUL byte is dropped with the line.
{
  printf '[pub/DOS/GAMES/ARCADE/CLASSIC]\n'
  printf 'BIG.ZIP|123456789|940101|nine digits\n'
  printf 'A_VERY_LONG_NAME.TAR.GZ|12|940102|Caf\303\251\n'
  printf '#%0100d\0' 0
  printf '%0400d' 0
  printf 'TAIL.ZIP|1|930101|after a NUL\n'
  printf 'LAST.ZIP|2|930102|last\n'
} >"$work/kit.lst"
"$cli" --ini "$ini" import --filter "$plugin" "$work/kit.lst" "$work/kit.dbf" 2>"$work/kit.err" ||
  fail "the kit listing: $(cat "$work/kit.err")"
grep -qF "2 records imported, 1 skipped" "$work/kit.err" || fail "the kit listing: $(cat "$work/kit.err")"
"$cli" search "$work/kit.dbf" --desc a --format tsv --raw --limit 0 | cut -f2,3,5,8 >"$work/kit.tsv" || fail "search"
printf 'Directory\tName\tSize\tDescript\n' >"$work/kit.expected"
printf 'GAMES/ARCADE/CLASSIC\tA_VERY_LONG_\t12     \tA_VERY_LONG_NAME.TAR.GZ Caf\303\251%36s\n' '' >>"$work/kit.expected"
printf 'GAMES/ARCADE/CLASSIC\tLAST.ZIP    \t2      \tlast%60s\n' '' >>"$work/kit.expected"
diff "$work/kit.expected" "$work/kit.tsv" >&2 || fail "the kit listing's records"

# The host names what is wrong with a library that is no filter: the entry point it lacks, the
# loader's own text, a contract version other than 1.0.
step "configuring the planted faults" "$cmake" -S "$(dirname "$0")/faulty" -B "$work/faulty" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
step "building the planted faults" "$cmake" --build "$work/faulty" -j 4
for fault in "missing_entry:no entry point INFOFILTER" "undefined_symbol:undefined symbol: NotDefinedAnywhere" \
             "version:filter version 2.0, not 1.0"; do
  library=$work/faulty/${fault%%:*}.so
  status=0
  "$cli" --ini "$ini" import --filter "$library" "$work/myfilter/SAMPLE.LST" "$work/fault.dbf" 2>"$work/fault.err" ||
    status=$?
  [ $status -eq 1 ] || fail "${fault%%:*}: exit $status"
  grep -qxF "vantro-cli: Cannot Load Filter DLL: $library: ${fault#*:}" "$work/fault.err" ||
    fail "${fault%%:*}: $(cat "$work/fault.err")"
done

# The checker passes the skeleton, and reports each planted fault (and exits 1).
check=$prefix/bin/vantro-filter-check
status=0
"$check" --bogus "$plugin" >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "an unknown option of the checker exits $status"
status=0
"$check" "$plugin" "$work/no-such.lst" >/dev/null 2>&1 || status=$?
[ $status -eq 2 ] || fail "a missing listing given to the checker exits $status"
"$check" "$plugin" "$work/myfilter/SAMPLE.LST" >"$work/check.out" 2>&1 || { cat "$work/check.out" >&2; fail "the skeleton does not pass the check"; }
grep -qE '^skelimp\.so: [0-9]+ runs, no faults$' "$work/check.out" || fail "the check's summary: $(tail -1 "$work/check.out")"
"$check" "$work/faulty/no_fault.so" "$work/myfilter/SAMPLE.LST" >"$work/check.out" 2>&1 ||
  { cat "$work/check.out" >&2; fail "the filter without a planted fault does not pass the check"; }
for planted in "nul_tail:made a record of a line that begins with a NUL byte" \
               "long_record:the record is 170 characters long, not the layout's 118" \
               "overflow:wrote past the end of the 200-byte record buffer of READNEXTRECORD" \
               "hang:READNEXTRECORD (call 2) did not return within 1 s" \
               "exception:READNEXTRECORD (call 2) threw an exception: planted" \
               "exit:READNEXTRECORD (call 2) ended the process (exit status 0)" \
               "missing_entry:the host cannot load it: no entry point INFOFILTER" \
               "undefined_symbol:the host cannot load it: undefined symbol: NotDefinedAnywhere" \
               "version:GETFILTERINFO gives the version 2.0 (131072)" \
               "size:OPENINDEXFILE stored the size -1073741824 for a listing of 3221225472 bytes" \
               "progress:GETIMPORTSTATUS (call 1) went backwards: 999 after 1000"; do
  name=${planted%%:*}
  status=0
  # A short limit for the one that hangs; the others get the default, which a loaded machine meets.
  options=(--timeout 10)
  [ "$name" = hang ] && options=(--timeout 1 --no-large)
  "$check" "${options[@]}" "$work/faulty/$name.so" "$work/myfilter/SAMPLE.LST" >"$work/check.out" 2>&1 || status=$?
  [ $status -eq 1 ] || { cat "$work/check.out" >&2; fail "the check of $name exits $status"; }
  grep -qF "${planted#*:}" "$work/check.out" || { cat "$work/check.out" >&2; fail "the check does not see $name"; }
done

# The installed area filter, named by its bare name as the default INI does.
mkdir -p "$work/area/UTILS"
printf 'A.ZIP 1200 03-15-94 First\r\n  | and more\r\n' >"$work/area/UTILS/FILES.BBS"
step "importing through the installed bbsimp.so" "$cli" --ini "$ini" import --filter bbsimp.so \
  "$work/area/UTILS/FILES.BBS" "$work/area.dbf"
"$cli" search "$work/area.dbf" --name . --format tsv | tail -n 1 >"$work/area.tsv"
printf '\tUTILS\tA.ZIP\t\t1200\t\t940315\tFirst and more\n' | diff - "$work/area.tsv" >&2 || fail "the area listing"
echo "the kit builds the skeleton out of tree, and both plug-ins import"
