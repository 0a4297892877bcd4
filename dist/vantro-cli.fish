# fish completion for vantro-cli: subcommands, their options, the output forms, the filter keys of
# the INI file in use, and catalogs and report scripts by file name. The options are those of
# `vantro-cli SUBCOMMAND --help`; tests/cli/check_options.py holds them to it.

set -l subcommands filters import search export report info index

complete -c vantro-cli -f
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a filters -d 'List the import filters of the INI file'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a import -d 'Import listings through a filter into a catalog'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a search -d 'Search catalogs and print the hits'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a export -d 'Write every record of a catalog'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a report -d 'Run a report script over the hits of a search'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a info -d 'Show the information and the fields of a catalog'
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -a index -d 'Make the index beside a catalog'

# Everywhere.
complete -c vantro-cli -s h -l help -d 'Show the help and exit'
complete -c vantro-cli -l ini -r -F -d 'The INI file to read'
complete -c vantro-cli -s q -l quiet -d 'Leave out the lines that report success'
# Before the subcommand only.
complete -c vantro-cli -n "not __fish_seen_subcommand_from $subcommands" -s V -l version -d 'Print the version and exit'

# import
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -l filter -x -a '(vantro-cli filters 2>/dev/null | string split -f1 " ")' -d 'A filter key of the INI file, or a library'
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -l append -d 'Append to an existing catalog'
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -l no-index -d 'Make no index beside the catalog'
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -l keep-going -d 'With several listings, go on after one that fails'
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -l on-bad -x -a 'skip abort' -d 'A rejected record: skip it or abort'
complete -c vantro-cli -n '__fish_seen_subcommand_from import' -F

# search and report: the criteria
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l dir -x -d 'Text the Directory field must contain'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l name -x -d 'Text the Name field must contain'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l desc -x -d 'Text the Descript field must contain'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l from -x -d 'Earliest file date, YYMMDD or YYYY-MM-DD'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l to -x -d 'Latest file date, YYMMDD or YYYY-MM-DD'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l case -d 'Compare with letter case'
complete -c vantro-cli -n '__fish_seen_subcommand_from search report' -l limit -x -d 'At most N hits, 0 for no limit'

# search and export: the output
complete -c vantro-cli -n '__fish_seen_subcommand_from search export' -l raw -d 'Keep trailing spaces; add record number, status byte and bytes'
complete -c vantro-cli -n '__fish_seen_subcommand_from search export' -l no-header -d 'Leave out the header row'
complete -c vantro-cli -n '__fish_seen_subcommand_from search export' -l fields -x -a 'catalog Drive Directory Name Version Size Type Date Descript index status record' -d 'The columns, in this order'
complete -c vantro-cli -n '__fish_seen_subcommand_from search' -l format -x -a 'text tsv csv jsonl json' -d 'Output form'
complete -c vantro-cli -n '__fish_seen_subcommand_from search' -l count -d 'Print only the number of hits'
complete -c vantro-cli -n '__fish_seen_subcommand_from export' -l format -x -a 'csv tsv jsonl json' -d 'Output form'
complete -c vantro-cli -n '__fish_seen_subcommand_from search export info index' -a '(__fish_complete_suffix .dbf)'

# report
complete -c vantro-cli -n '__fish_seen_subcommand_from report' -l mark -x -a all -d 'Hits to mark: all or a list such as 0,3,5-9'
complete -c vantro-cli -n '__fish_seen_subcommand_from report' -l out -r -F -d 'Answer for one device ask; - for standard output'
complete -c vantro-cli -n '__fish_seen_subcommand_from report' -l time -x -d 'Run start time, YYYY-MM-DDTHH:MM:SS'
complete -c vantro-cli -n '__fish_seen_subcommand_from report' -a '(__fish_complete_suffix .rpt; __fish_complete_suffix .dbf)'

# info
complete -c vantro-cli -n '__fish_seen_subcommand_from info' -l format -x -a 'text json' -d 'Output form'
