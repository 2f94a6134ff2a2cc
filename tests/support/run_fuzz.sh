#!/usr/bin/env bash
# A bounded libFuzzer exploration of one fuzz target, in a temporary directory removed after.
# Usage: run_fuzz.sh BINARY SECONDS MAX_LEN DICT|- [SEED_FILE_OR_DIR ...]
set -euo pipefail
binary=$1 seconds=$2 max_len=$3 dict=$4
shift 4
work=$(mktemp -d /tmp/fuzz-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
for seed in "$@"; do
  if [ -d "$seed" ]; then cp -r "$seed"/. "$work/seeds/"; elif [ -f "$seed" ]; then cp "$seed" "$work/seeds/"; fi
done
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1)
if [ "$dict" != - ]; then args+=(-dict="$dict"); fi
cd "$work"
set +e
ASAN_OPTIONS=detect_leaks=1 "$binary" "${args[@]}" "$work/corpus" "$work/seeds" > "$work/log" 2>&1
status=$?
set -e
tail -n 25 "$work/log"
exit "$status"
