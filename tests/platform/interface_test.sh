#!/usr/bin/env bash
# The platform's libraries as the programs and plug-ins meet them.
#   exports LIBRARY EXPECTED  the library's dynamic symbols are exactly the names in EXPECTED
#                             (one a line, kept beside the headers that declare them): nothing
#                             internal leaks out, nothing declared is missing
#   no-qt FILE...             none of the files loads a Qt library
#   carries-core PROGRAM CORE PLUGIN LISTING
#                             PROGRAM carries the core inside: it loads neither CORE nor the
#                             shared C++ runtime, exports the names CORE exports, and PLUGIN,
#                             importing LISTING under it, binds no name to CORE
set -euo pipefail

# The names a library defines for others, without parameter lists. What the compiler emits as
# weak symbols for other libraries' types is theirs, not ours: the standard library's template
# code, the type information of Qt's classes (which a sanitizer's type checks make the views
# carry), and that of function types such as "bool (char const*)" (which Clang's check of
# indirect calls emits). The linker's and sanitizers' reserved names ("_end", "__bss_start", "__asan_...") are no
# interface either.
exported_names() {
  nm -D --defined-only "$1" | awk '{ print $2, $3 }' | while read -r type symbol; do
    name=$(c++filt -- "$symbol")
    case "$type" in
      W | V | u)
        [[ "$name" == *std::* ]] && continue
        [[ "$name" =~ ^(typeinfo|typeinfo\ name|vtable)\ for\ Q ]] && continue
        [[ "$name" =~ ^(typeinfo|typeinfo\ name)\ for\ .*\( ]] && continue
        ;;
    esac
    name=${name%%(*}
    name=${name//\[abi:cxx11\]/}
    [[ "$name" == _* ]] && continue
    echo "$name"
  done | sort -u
}

case "$1" in
  exports)
    library=$2 expected=$3
    actual=$(exported_names "$library")
    wanted=$(grep -v '^#' "$expected" | sed '/^$/d' | sort -u)
    if [ "$actual" != "$wanted" ]; then
      echo "$(basename "$library") exports other names than $(basename "$expected") lists:" >&2
      diff <(echo "$wanted") <(echo "$actual") | sed -n 's/^</  missing: /p; s/^>/  not in the list: /p' >&2
      exit 1
    fi
    echo "$(basename "$library"): $(echo "$actual" | wc -l) names, as listed"
    ;;
  no-qt)
    shift
    status=0
    for file in "$@"; do
      if ldd "$file" | grep -i 'libQt'; then
        echo "$(basename "$file") loads Qt" >&2
        status=1
      fi
    done
    exit $status
    ;;
  carries-core)
    program=$2 core=$3 plugin=$4 listing=$5
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for library in "$(basename "$core")" libstdc++ libgcc_s; do
      if grep -q "^$library" <<<"$needed"; then
        echo "$(basename "$program") loads $library" >&2
        exit 1
      fi
    done
    if [ "$(exported_names "$program")" != "$(exported_names "$core")" ]; then
      echo "$(basename "$program") exports other names than $(basename "$core"):" >&2
      diff <(exported_names "$core") <(exported_names "$program") >&2 || true
      exit 1
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    : >"$work/vantro.ini"
    # The loader's own account of each binding: "binding file A [0] to B [0]: normal symbol `x'".
    LD_DEBUG=bindings LD_DEBUG_OUTPUT="$work/bindings" \
      "$program" --ini "$work/vantro.ini" import --filter "$plugin" "$listing" "$work/catalog.dbf" >/dev/null
    cat "$work"/bindings.* >"$work/all"
    plugin_name=$(basename "$plugin")
    if ! grep -q "binding file [^ ]*/$plugin_name \[0\] to [^ ]*/$(basename "$program") " "$work/all"; then
      echo "$plugin_name bound nothing to $(basename "$program")" >&2
      exit 1
    fi
    if grep "binding file [^ ]*/$plugin_name \[0\] to [^ ]*/$(basename "$core") " "$work/all" >&2; then
      echo "$plugin_name bound these to $(basename "$core"), not to the program's copy" >&2
      exit 1
    fi
    echo "$(basename "$program"): carries the core; $plugin_name binds to it"
    ;;
  *)
    echo "usage: $0 exports LIBRARY EXPECTED | no-qt FILE... | carries-core PROGRAM CORE PLUGIN LISTING" >&2
    exit 2
    ;;
esac
