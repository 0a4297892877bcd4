#!/usr/bin/env bash
# Every filter plug-in the build makes passes vantro-filter-check: on its own sample listing when
# it has one here, and on the checker's hostile listings in any case.
# Arguments: the build's folder of programs and plug-ins, the folder of the sample listings.
set -euo pipefail
bin=$1
samples=$2
checked=0
failed=0
for plugin in "$bin"/*.so; do
  name=$(basename "$plugin" .so)
  case $name in libvantro-*) continue ;; esac
  listings=()
  case $name in
    meraimp) listings=("$samples/INDEX") ;;
    discimp) listings=("$samples/INDEX.TXT") ;;
    halvimp) listings=("$samples/HALVEX.IDX") ;;
    bbsimp) listings=("$samples/FILES.BBS") ;;
    imgimp) listings=("$samples/SHAREWARE.ZIP") ;;
  esac
  if ! "$bin/vantro-filter-check" "$plugin" "${listings[@]}"; then
    echo "FAIL: $name does not pass the check" >&2
    failed=$((failed + 1))
  fi
  checked=$((checked + 1))
done
# The four plug-ins of the first release at least; a missing one is a build that made none.
[ $checked -ge 4 ] || { echo "FAIL: only $checked plug-ins in $bin" >&2; exit 1; }
[ $failed -eq 0 ] || exit 1
echo "all $checked plug-ins pass the check"
