# bash completion for vantro-cli: subcommands, their options, the output forms, the filter keys
# of the INI file in use, and catalogs, listings and report scripts by file name.
_vantro_cli() {
  local cur prev words cword
  _init_completion || return

  local subcommands="filters import search export report info index"
  local sub="" i ini=()
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --ini) ini=(--ini "${words[i + 1]}"); ((i++)) ;;
      filters | import | search | export | report | info | index) [[ -z $sub ]] && sub=${words[i]} ;;
    esac
  done

  case $prev in
    --ini) _filedir ini; return ;;
    --format)
      if [[ $sub == info ]]; then COMPREPLY=($(compgen -W "text json" -- "$cur"))
      elif [[ $sub == export ]]; then COMPREPLY=($(compgen -W "csv tsv json jsonl" -- "$cur"))
      else COMPREPLY=($(compgen -W "text tsv csv json jsonl" -- "$cur")); fi
      return ;;
    --on-bad) COMPREPLY=($(compgen -W "skip abort" -- "$cur")); return ;;
    --mark) COMPREPLY=($(compgen -W "all" -- "$cur")); return ;;
    --filter)
      local keys
      keys=$("${words[0]}" "${ini[@]}" filters 2>/dev/null | awk '{print $1}')
      COMPREPLY=($(compgen -W "$keys" -- "$cur"))
      [[ $cur == */* || ${#COMPREPLY[@]} -eq 0 ]] && _filedir so
      return ;;
    --out) _filedir; return ;;
    --fields)
      COMPREPLY=($(compgen -W "catalog Drive Directory Name Version Size Type Date Descript index status record" -- "${cur##*,}"))
      return ;;
    --dir | --name | --desc | --from | --to | --limit | --time) return ;;
  esac

  local search_options="--dir --name --desc --from --to --case --limit"
  local options
  case $sub in
    "") options="--help --version --ini --quiet" ;;
    filters) options="--help --ini --quiet" ;;
    import) options="--help --ini --quiet --filter --append --no-index --keep-going --on-bad" ;;
    search) options="--help --ini --quiet --format --raw --no-header --fields --count $search_options" ;;
    export) options="--help --ini --quiet --format --raw --no-header --fields" ;;
    report) options="--help --ini --quiet --mark --out --time $search_options" ;;
    info) options="--help --ini --quiet --format" ;;
    index) options="--help --ini --quiet" ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -z $sub ]]; then
    COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
  else
    case $sub in
      search | export | info | index) _filedir dbf ;;
      report) _filedir '@(rpt|dbf)' ;;
      *) _filedir ;;
    esac
  fi
}
complete -F _vantro_cli vantro-cli
