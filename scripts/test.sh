#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test through CTest; then names each
# test that was skipped, with the reason it gave (a condition this machine or user cannot make).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=build/test
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRO_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 \
  --output-junit "$PWD/$build/ctest-results.xml" || status=$?
python3 - "$build/ctest-results.xml" <<'PY' || true
import re, sys, xml.etree.ElementTree as tree
for case in tree.parse(sys.argv[1]).iter("testcase"):
    out = "".join(x.text or "" for x in case if x.tag == "system-out")
    if case.find("skipped") is None and "[  SKIPPED ]" not in out:
        continue
    # GoogleTest prints "file:line: Skipped" and the reason below it; the shell tests "SKIP...: reason".
    reason = re.search(r": Skipped\n(.+?)\n", out) or re.search(r"^SKIP\w*:? *(.+)$", out, re.M)
    print(f"skipped: {case.get('name')}: {reason.group(1).strip() if reason else 'no reason given'}")
PY
exit $status
