#!/usr/bin/env bash
# Benchmark (not a test): one installation with the shipped package (zepset --yes) into a DOS
# tree whose system drive's root holds no other entry, 2,000 and 20,000, against cp -r of the
# package into the same trees, and how often each installation reads the root (strace).
#
# What to expect: zepset reads the root once (again only where another program changed it
# meanwhile), so its time stays nearly flat in the entries there; cp -r reads no directory it
# does not copy. The ratio of zepset's median with 20,000 entries to its median with none is
# the figure that says whether the cost is flat (it was about 90 before the listings were kept).
#
#   bash bench/zepset_directory_bench.sh [BUILD_DIR]   (default: build; RUNS=20 by default;
#                                                      the trees go under TMPDIR, else /tmp)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
zepset=$build/installer/zepset
runs=${RUNS:-20}
[ -x "$zepset" ] || { echo "no $zepset: build first" >&2; exit 2; }
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(0 2000 20000)
for n in "${sizes[@]}"; do
  mkdir -p "$work/base$n"
  printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$work/base$n/CONFIG.SYS"
  printf '@ECHO OFF\r\nPROMPT $P$G\r\n' > "$work/base$n/AUTOEXEC.BAT"
  if [ "$n" -gt 0 ]; then (cd "$work/base$n" && seq -f 'F%05g.DAT' 1 "$n" | xargs touch); fi
  # Each timed run starts from the tree as it was: the restore is not timed.
  printf 'rm -rf %s/c%s && cp -a %s/base%s %s/c%s\n' "$work" "$n" "$work" "$n" "$work" "$n" > "$work/fresh$n.sh"
done
echo "work directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ", mounted on " $7 ")" }')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

if command -v strace >/dev/null; then
  for n in "${sizes[@]}"; do
    bash "$work/fresh$n.sh"
    strace -f -qq -e trace=openat -o "$work/trace" "$zepset" --drive "C=$work/c$n" --yes > /dev/null
    echo "root entries $n: zepset reads the root $(grep -F "\"$work/c$n\"" "$work/trace" | grep -c O_DIRECTORY) times"
  done
else
  echo "(strace is not installed: the reads of the root are not counted)"
fi

for n in "${sizes[@]}"; do
  hyperfine -N -w 3 -r "$runs" --style none --output=null --export-json "$work/times$n.json" \
    --prepare "bash $work/fresh$n.sh" \
    "$zepset --drive C=$work/c$n --yes" \
    "cp -r $src/installer/package $work/c$n/MOTOOLS" > /dev/null
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" "${sizes[@]}" <<'PY'
import json, statistics, sys
work, sizes = sys.argv[1], sys.argv[2:]
medians = {}
print(f"{'root entries':>12}  {'zepset --yes':>14}  {'cp -r':>9}  ratio")
for n in sizes:
    results = json.load(open(f"{work}/times{n}.json"))["results"]
    z, c = (statistics.median(r["times"]) for r in results)
    medians[n] = z
    print(f"{n:>12}  {z * 1000:11.1f} ms  {c * 1000:6.1f} ms  {z / c:5.1f}")
print(f"zepset with {sizes[-1]} entries / with {sizes[0]}: {medians[sizes[-1]] / medians[sizes[0]]:.2f}")
PY
