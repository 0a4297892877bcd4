#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed programs as a user who owns
# nothing there, with an empty home and no display: the filters and reports of the installed
# default INI, a filter named by its bare file name, the settings file made under
# ~/.config/vantro; the desktop program's --help, --version and its start without a display;
# the desktop entry; and the Debian package's file list and dependencies when cpack can make it.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2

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
         share/bash-completion/completions/vantro-cli; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
expect_eq "the installed default's script folder" "ScriptDir=$prefix/share/vantro/scripts" \
  "$(grep '^ScriptDir=' "$prefix/share/vantro/vantro.ini")"
# The installed batch program finds the core in lib/vantro/ and loads no Qt library. (ldd's list
# is read whole first: grep -q stops at the first match, and under pipefail the ldd it leaves
# writing into a closed pipe would fail the check.)
libraries=$(ldd "$prefix/bin/vantro-cli")
grep -q 'libvantro-platform.so => '"$prefix" <<<"$libraries" ||
  fail "the installed vantro-cli does not load the installed platform core"
if grep -q libQt <<<"$libraries"; then fail "the installed vantro-cli loads Qt"; fi
# Nothing beside the programs: the plug-ins and the INI live elsewhere.
expect_eq "files in bin" "vantro vantro-cli vantro-filter-check" "$(cd "$prefix/bin" && echo *)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/vantro.desktop" || fail "desktop-file-validate"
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

# The package, when this machine can make one.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    deb=$(ls "$scratch"/package/*.deb)
    files=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for f in ./usr/bin/vantro ./usr/bin/vantro-cli ./usr/lib/vantro/libvantro-platform.so \
             ./usr/lib/vantro/libvantro-platform-qt.so \
             ./usr/lib/vantro/meraimp.so ./usr/lib/vantro/discimp.so ./usr/lib/vantro/halvimp.so \
             ./usr/lib/vantro/bbsimp.so ./usr/lib/vantro/imgimp.so \
             ./usr/share/vantro/vantro.ini ./usr/share/man/man1/vantro.1.gz ./usr/share/man/man1/vantro-cli.1.gz \
             ./usr/share/applications/vantro.desktop ./usr/share/icons/hicolor/48x48/apps/vantro.png \
             ./usr/share/bash-completion/completions/vantro-cli; do
      expect_has "the package's files" "$f" "$files"
    done
    expect_eq "the package's default script folder" "ScriptDir=/usr/share/vantro/scripts" \
      "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/vantro/vantro.ini | grep '^ScriptDir=')"
    expect_eq "the package's folders that are not open to every user" "" \
      "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $6}')"
    depends=$(dpkg-deb -f "$deb" Depends)
    expect_has "the package's dependencies" "libqt6widgets6" "$depends"
    expect_has "the package's dependencies" "libc6" "$depends"
    expect_eq "the package's name" vantro "$(dpkg-deb -f "$deb" Package)"
  else
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB"
  fi
else
  echo "SKIPPED: the package (cpack, dpkg-deb or dpkg-shlibdeps missing)" >&2
fi

[ $failures -eq 0 ] || exit 1
echo "installed copy: all checks passed"
