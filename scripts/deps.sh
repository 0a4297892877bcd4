#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
# As root it runs apt-get; otherwise it prints the apt-get line to run and fails.
# Each list holds every tool its step calls that a minimal Debian 12 lacks: `package` is
# `cpack -G DEB` (dpkg-shlibdeps works out the dependencies); `test` includes it, since the
# install test builds the packages, and adds what that test checks them with (lintian,
# appstreamcli of appstream, and `file` to find the programs and libraries in them), groff for the
# manual pages' check and zsh and fish to read the completions.
# Usage: scripts/deps.sh build|test|run|fuzz|bench|package
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libgtest-dev libgmock-dev
            libbenchmark-dev libcli11-dev nlohmann-json3-dev libroaring-dev libarchive-dev)
package_pkgs=(dpkg-dev)
test_pkgs=(python3 python3-dbfread python3-dbf ripgrep fonts-dejavu-core desktop-file-utils xvfb openbox xdotool
           x11-utils xorriso genisoimage libarchive-tools "${package_pkgs[@]}" lintian appstream file
           groff-base zsh fish)
run_pkgs=(xvfb xauth imagemagick x11-apps x11-utils fonts-dejavu-core)
# libFuzzer's runtime comes with libclang-rt-14-dev; llvm gives the sanitizers' symbolizer.
fuzz_pkgs=(clang libclang-rt-14-dev llvm)
bench_pkgs=(python3 sqlite3 ripgrep time xorriso libarchive-tools plocate)

wanted=("${build_pkgs[@]}")
case "${1:-build}" in
  test) wanted+=("${test_pkgs[@]}") ;;
  run) wanted+=("${run_pkgs[@]}") ;;
  fuzz) wanted+=("${fuzz_pkgs[@]}") ;;
  bench) wanted+=("${bench_pkgs[@]}") ;;
  package) wanted+=("${package_pkgs[@]}") ;;
  build) ;;
  *) echo "usage: $0 build|test|run|fuzz|bench|package" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
