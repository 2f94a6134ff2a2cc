#!/usr/bin/env bash
# help_for_man.sh PROGRAM OPTION: runs PROGRAM OPTION and hands its output on in the shape
# help2man reads, for the manual pages made from the programs' own --help. Only the
# arrangement changes, never a word:
#  - the usage block ("usage: NAME ..." with its continuation lines indented, and an indented
#    "NAME ..." line for each other form) becomes "Usage: NAME ..." on one line and an
#    "  or: NAME ..." line per other form, which help2man makes the SYNOPSIS;
#  - the paragraph that starts "Exit status:" moves to the end, under help2man's mark for a
#    section of its own (EXIT STATUS), since every paragraph after a mark falls into it.
set -euo pipefail
program=$1 option=$2
name=${program##*/}
"$program" "$option" | awk -v name="$name" '
function flush_usage() { if (usage != "") print usage; usage = "" }
NR == 1 && $1 == "usage:" && $2 == name { usage = "Usage:" substr($0, 7); in_usage = 1; next }
in_usage && /^[ \t]+[^ \t]/ {
  line = $0; sub(/^[ \t]+/, "", line)
  if ($1 == name) { flush_usage(); usage = "  or: " line } else usage = usage " " line
  next
}
in_usage { flush_usage(); in_usage = 0 }
/^Exit status:/ { in_status = 1; line = $0; sub(/^Exit status: */, "", line); status = line; next }
in_status && /^[ \t]*$/ { in_status = 0 }
in_status { status = status "\n" $0; next }
{ print }
END {
  flush_usage()
  if (status != "") printf "\n*Exit status*\n%s\n", status
}'
