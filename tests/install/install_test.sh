#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed programs as a user who owns
# nothing there, with an empty home and no display: the filters and reports of the installed
# default INI, a filter named by its bare file name, the settings file made under
# ~/.config/vantro; the desktop program's --help, --version and its start without a display;
# the desktop entry and the AppStream metadata. Then the three Debian packages of the build:
# every installed file in exactly one of them, their dependencies (vantro-cli's pull in nothing
# of Qt or any display), no maintainer scripts, hardened programs and libraries, lintian without
# an error or a warning, and vantro-cli alone, unpacked, doing an import, a search, an export and
# a report for a user without a home folder.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
hardened=${3:-ON}  # OFF in a sanitizer or fuzz build, which takes no hardening flags

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
expect_has() {  # what, needle, haystack
  grep -qF -- "$2" <<<"$3" || fail "$1: [$2] not in [$3]"
}

scratch=$(mktemp -d /tmp/vantro-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
prefix=$scratch/prefix
home=$scratch/home
mkdir -p "$home"

if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install"
  exit 1
fi

# The folders cmake --install makes follow the umask; a restrictive one (077) would shut every
# other user out before the programs are even tried, which is the installer's choice, not ours.
chmod -R a+rX "$prefix"

# The layout.
for f in bin/vantro bin/vantro-cli lib/vantro/libvantro-platform.so lib/vantro/libvantro-platform-qt.so \
         lib/vantro/meraimp.so \
         lib/vantro/discimp.so lib/vantro/halvimp.so lib/vantro/bbsimp.so lib/vantro/imgimp.so \
         share/vantro/vantro.ini share/vantro/vthelp.hlp share/vantro/listings/SHAREWARE.ZIP \
         share/vantro/listings/INDEX share/vantro/listings/INDEX.TXT share/vantro/listings/HALVEX.IDX \
         share/vantro/listings/FILES.BBS share/vantro/scripts/list.rpt share/vantro/scripts/paged.rpt share/vantro/scripts/export.rpt \
         share/man/man1/vantro.1 share/man/man1/vantro-cli.1 share/man/man5/vantro-script.5 \
         share/applications/vantro.desktop \
         share/icons/hicolor/48x48/apps/vantro.png share/icons/hicolor/scalable/apps/vantro.svg \
         share/bash-completion/completions/vantro-cli share/metainfo/org.example.vantro.metainfo.xml \
         share/doc/vantro-cli/copyright share/doc/vantro-cli/changelog share/doc/vantro-cli/README.md \
         share/doc/vantro/copyright share/doc/vantro-dev/copyright; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
expect_eq "the installed default's script folder" "ScriptDir=$prefix/share/vantro/scripts" \
  "$(grep '^ScriptDir=' "$prefix/share/vantro/vantro.ini")"
# The installed batch program either carries the core inside or finds it in lib/vantro/ (the
# plug-ins find it there in either case, below), and it loads no Qt library. (ldd's list is read
# whole first: grep -q stops at the first match, and under pipefail the ldd it leaves writing
# into a closed pipe would fail the check.)
libraries=$(ldd "$prefix/bin/vantro-cli")
if grep -q 'libvantro-platform.so' <<<"$libraries"; then
  grep -q 'libvantro-platform.so => '"$prefix" <<<"$libraries" ||
    fail "the installed vantro-cli does not load the installed platform core"
fi
if grep -q libQt <<<"$libraries"; then fail "the installed vantro-cli loads Qt"; fi
# Nothing beside the programs: the plug-ins and the INI live elsewhere.
expect_eq "files in bin" "vantro vantro-cli vantro-filter-check" "$(cd "$prefix/bin" && echo *)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/vantro.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.example.vantro.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate"; }
else
  fail "appstreamcli is missing (scripts/deps.sh test installs it)"
fi
bash -n "$prefix/share/bash-completion/completions/vantro-cli" || fail "the bash completion does not parse"

# The user: nobody when we are root (the prefix stays root's), else ourselves with the prefix
# made read-only, so that nothing in it can be written either way.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    chown nobody "$home"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  else
    echo "SKIPPED: no setpriv or no user nobody to run the installed programs as another user" >&2
    exit 0
  fi
else
  chmod -R a-w "$prefix"
  trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
fi
run() {  # runs a command as the user, in the empty home, without a display; output in $out, $err
  out=$(cd "$home" && "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin "$@" 2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}

cli=$prefix/bin/vantro-cli
run "$cli" filters
expect_eq "filters: status" 0 "$status"
expect_eq "filters: the keys" "meraimp.so discimp.so halvimp.so bbsimp.so imgimp.so" "$(awk '{printf "%s%s", sep, $1; sep=" "}' <<<"$out")"
ini=$home/.config/vantro/vantro.ini
[ -f "$ini" ] || fail "no settings file made at $ini"
expect_eq "the settings file is the installed default" "$(cat "$prefix/share/vantro/vantro.ini")" "$(cat "$ini")"
[ "$(id -u)" -ne 0 ] || expect_eq "the settings file's owner" nobody "$(stat -c %U "$ini")"

# Filters by bare file name, from the private folder; the catalog then searched and reported on.
listings=$prefix/share/vantro/listings
run "$cli" import --filter meraimp.so "$listings/INDEX" catalog.dbf
expect_eq "import meraimp.so: status" 0 "$status"
expect_has "import meraimp.so" "Import Completed" "$err"
for filter in halvimp.so:HALVEX.IDX bbsimp.so:FILES.BBS imgimp.so:SHAREWARE.ZIP; do
  run "$cli" import --append --filter "${filter%%:*}" "$listings/${filter#*:}" catalog.dbf
  expect_eq "import --append ${filter%%:*}: status" 0 "$status"
done
run "$cli" search catalog.dbf --name .ZIP --limit 3 --format tsv
expect_eq "search: status" 0 "$status"
expect_eq "search: header and three hits" 4 "$(wc -l <<<"$out")"
run "$cli" report "$prefix/share/vantro/scripts/list.rpt" catalog.dbf --name .ZIP --mark 0-1
expect_eq "report with an installed script: status" 0 "$status"
[ -n "$out" ] || fail "report: nothing on standard output"

# The desktop program without a display.
vantro=$prefix/bin/vantro
run "$vantro" --version
expect_eq "vantro --version" "0 vantro $version" "$status $out"
run "$vantro" --help
expect_eq "vantro --help: status" 0 "$status"
expect_has "vantro --help" "Usage: vantro" "$out"
run "$vantro" some.dbf
expect_eq "vantro without a display: status" 1 "$status"
expect_eq "vantro without a display: one line" 1 "$(wc -l <<<"$err")"
expect_has "vantro without a display" "no display" "$err"
# A display whose X server is gone is no display either.
gone=4242
while [ -e /tmp/.X11-unix/X$gone ]; do gone=$((gone + 1)); done
run env DISPLAY=:$gone "$vantro" some.dbf
expect_eq "vantro on a display that is gone: status" 1 "$status"
expect_has "vantro on a display that is gone" "no X server answers" "$err"

# The three packages. Everything this needs comes with scripts/deps.sh test.
for tool in cpack dpkg-deb dpkg-shlibdeps lintian file readelf apt-cache; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/deps.sh test installs it)"
done
[ $failures -eq 0 ] || exit 1
packages=$scratch/package
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$packages" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB"
  exit 1
fi
arch=$(dpkg --print-architecture)
declare -A deb
for p in vantro-cli vantro vantro-dev; do
  deb[$p]=$packages/${p}_${version}_$arch.deb
  [ -f "${deb[$p]}" ] || fail "no package ${p}_${version}_$arch.deb"
done
[ $failures -eq 0 ] || exit 1
contents() {  # the files of a package, one a line
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}'
}

# Every file that cmake --install puts in place is in exactly one package, gzipped where Debian
# wants it: a file left out of every component (or put into two) shows in the difference.
expect_eq "the packages' files beside those of cmake --install (< only installed, > only packaged)" "" \
  "$(diff <(cd "$prefix" && find . ! -type d | sed -E 's|^\./|./usr/|;
             s|(/share/man/man[1-9]/[^/]*\.[1-9])$|\1.gz|; s|(/share/doc/[^/]*/(changelog\|README\.md))$|\1.gz|' | sort) \
          <(for p in vantro-cli vantro vantro-dev; do contents "${deb[$p]}"; done | sort))"
# What goes where, and the documents of each package.
check_files() {  # package, files
  local p=$1 files
  shift
  files=$(contents "${deb[$p]}")
  for f in "$@" ./usr/share/doc/$p/copyright ./usr/share/doc/$p/changelog.gz ./usr/share/doc/$p/README.md.gz; do
    grep -qxF -- "$f" <<<"$files" || fail "$p does not hold $f"
  done
}
check_files vantro-cli ./usr/bin/vantro-cli ./usr/lib/vantro/libvantro-platform.so ./usr/lib/vantro/meraimp.so \
  ./usr/lib/vantro/discimp.so ./usr/lib/vantro/halvimp.so ./usr/lib/vantro/bbsimp.so ./usr/lib/vantro/imgimp.so \
  ./usr/share/vantro/vantro.ini \
  ./usr/share/vantro/scripts/list.rpt ./usr/share/man/man1/vantro-cli.1.gz ./usr/share/man/man5/vantro-script.5.gz \
  ./usr/share/bash-completion/completions/vantro-cli ./usr/share/zsh/vendor-completions/_vantro-cli \
  ./usr/share/fish/vendor_completions.d/vantro-cli.fish
check_files vantro ./usr/bin/vantro ./usr/lib/vantro/libvantro-platform-qt.so ./usr/share/vantro/vthelp.hlp \
  ./usr/share/man/man1/vantro.1.gz ./usr/share/applications/vantro.desktop \
  ./usr/share/icons/hicolor/48x48/apps/vantro.png ./usr/share/metainfo/org.example.vantro.metainfo.xml
check_files vantro-dev ./usr/include/vantro/filter_contract.h ./usr/lib/cmake/VantroFilter/VantroFilterConfig.cmake \
  ./usr/share/vantro/filter-skeleton/CMakeLists.txt ./usr/include/vantro/filter_kit.h ./usr/lib/libvantro-filter-kit.a \
  ./usr/bin/vantro-filter-check ./usr/share/man/man7/vantro-filter.7.gz ./usr/share/man/man1/vantro-filter-check.1.gz
expect_eq "the package's default script folder" "ScriptDir=/usr/share/vantro/scripts" \
  "$(dpkg-deb --fsys-tarfile "${deb[vantro-cli]}" | tar -xO ./usr/share/vantro/vantro.ini | grep '^ScriptDir=')"
for p in vantro-cli vantro vantro-dev; do
  expect_eq "$p: its name" "$p" "$(dpkg-deb -f "${deb[$p]}" Package)"
  expect_eq "$p: its folders that are not open to every user" "" \
    "$(dpkg-deb -c "${deb[$p]}" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $6}')"
  # No maintainer scripts: nothing calls ldconfig for the private libraries, which its cache
  # never lists.
  expect_eq "$p: its control files" "./control ./md5sums" "$(dpkg-deb --ctrl-tarfile "${deb[$p]}" | tar -t | grep -v '^\./$' | sort | xargs)"
done

# Dependencies: the desktop program and the kit on the batch program of the same build; the batch
# program on the C and C++ run-times, and nothing it pulls in, however deep, is Qt or a display.
for p in vantro vantro-dev; do
  expect_has "$p: its dependencies" "vantro-cli (= $version)" "$(dpkg-deb -f "${deb[$p]}" Depends)"
done
expect_has "vantro: its dependencies" "libqt6widgets6" "$(dpkg-deb -f "${deb[vantro]}" Depends)"
cli_depends=$(dpkg-deb -f "${deb[vantro-cli]}" Depends)
expect_has "vantro-cli: its dependencies" "libc6" "$cli_depends"
names=$(tr ',|' '\n\n' <<<"$cli_depends" | sed -E 's/\(.*//; s/ //g' | grep .)
# shellcheck disable=SC2086
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
            --no-enhances $names 2>/dev/null | grep -v '^ ' | sort -u)
expect_has "the packages apt installs with vantro-cli" "libc6" "$closure"
expect_eq "Qt and display packages that vantro-cli pulls in" "" \
  "$(grep -E '^(libqt|qt6|libx11|libxcb|libxkb|libwayland|libgl|libegl|libopengl|libdrm|libgtk|libgdk)' <<<"$closure" | xargs)"

# Hardened: every program and library is position-independent, with full RELRO (read-only
# relocations, bound at start-up), stack protection and fortified C library calls.
unpacked=$scratch/unpacked
for p in vantro-cli vantro vantro-dev; do dpkg -x "${deb[$p]}" "$unpacked"; done
elf_count=0
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  elf_count=$((elf_count + 1))
  name=${f#"$unpacked"}
  headers=$(readelf -hlW "$f")
  dynamic=$(readelf -dW "$f")
  symbols=$(readelf --dyn-syms -W "$f")
  grep -q 'Type: *DYN' <<<"$headers" || fail "$name: not position-independent"
  [ "$hardened" = ON ] || continue
  grep -q GNU_RELRO <<<"$headers" || fail "$name: no RELRO"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$name: not bound at start-up (-z now)"
  grep -q ' UND __stack_chk_fail' <<<"$symbols" || fail "$name: no stack protector"
  grep -qE ' UND __[a-z_]+_chk' <<<"$symbols" || fail "$name: no fortified calls"
done < <(find "$unpacked" -type f -print0)
[ $elf_count -ge 8 ] || fail "only $elf_count programs and libraries in the packages"
[ "$hardened" = ON ] || echo "not checked: RELRO, bind now, stack protection, fortified calls (this build takes no hardening flags)"
appstreamcli validate --no-net --pedantic "$unpacked/usr/share/metainfo/org.example.vantro.metainfo.xml" \
  >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "the package's AppStream metadata"; }

# lintian, as the user (it is not meant to run as root): not one error or warning.
lintian_out=$(cd "$home" && "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin \
                lintian --fail-on error,warning "${deb[vantro-cli]}" "${deb[vantro]}" "${deb[vantro-dev]}" 2>&1)
lintian_status=$?
expect_eq "lintian's errors and warnings" "" "$(grep -E '^[EW]: ' <<<"$lintian_out")"
[ $lintian_status -eq 0 ] || fail "lintian: status $lintian_status: $lintian_out"

# vantro-cli alone, as apt would install it without the desktop program: nothing it loads is
# missing or Qt, and a user whose home does not exist and cannot be made (the /nonexistent of a
# system user, cron, a container) imports, searches and reports with the installed filters.
alone=$scratch/alone
dpkg -x "${deb[vantro-cli]}" "$alone"
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  libraries=$(ldd "$f" 2>&1)
  if grep -q 'not found' <<<"$libraries"; then fail "vantro-cli alone: ${f#"$alone"} misses: $libraries"; fi
  if grep -q libQt <<<"$libraries"; then fail "vantro-cli alone: ${f#"$alone"} loads Qt"; fi
done < <(find "$alone" -type f -print0)
work=$scratch/work
sealed=$scratch/sealed
mkdir -p "$work" "$sealed"
[ "$(id -u)" -ne 0 ] || chown nobody "$work"
chmod 555 "$sealed"
[ "$(id -u)" -eq 0 ] || chmod -R a-w "$alone"
homeless() {  # runs vantro-cli alone as the user, without a home, in the work folder
  out=$(cd "$work" && "${as_user[@]}" env -i HOME="$sealed/home" PATH=/usr/bin:/bin "$alone/usr/bin/vantro-cli" "$@" \
          2>"$scratch/err")
  status=$?
  err=$(cat "$scratch/err")
}
shared=$alone/usr/share/vantro
homeless import --filter meraimp.so "$shared/listings/INDEX" catalog.dbf
expect_eq "vantro-cli alone, no home: import: status" 0 "$status"
expect_has "vantro-cli alone, no home: import" "330 records imported" "$err"
homeless import --append --filter bbsimp.so "$shared/listings/FILES.BBS" catalog.dbf
expect_eq "vantro-cli alone, no home: import --append: status" 0 "$status"
homeless search catalog.dbf --dir games --format csv
expect_eq "vantro-cli alone, no home: search: status" 0 "$status"
# The 27 games of INDEX, and the 39 entries of the FILES.BBS area titled "Games and puzzles".
expect_eq "vantro-cli alone, no home: search: the header and the 66 games" 67 "$(wc -l <<<"$out")"
homeless export catalog.dbf --format jsonl
expect_eq "vantro-cli alone, no home: export: status" 0 "$status"
expect_eq "vantro-cli alone, no home: export: one line a record" 642 "$(wc -l <<<"$out")"
homeless report "$shared/scripts/list.rpt" catalog.dbf --dir games --mark 0-1
expect_eq "vantro-cli alone, no home: report: status" 0 "$status"
[ -n "$out" ] || fail "vantro-cli alone, no home: report: nothing on standard output"
[ ! -e "$sealed/home" ] || fail "vantro-cli alone made the home folder"
expect_eq "vantro-cli alone, no home: the files it made" "catalog.dbf catalog.dir catalog.trg" "$(cd "$work" && echo *)"

[ $failures -eq 0 ] || exit 1
echo "installed copy: all checks passed"
