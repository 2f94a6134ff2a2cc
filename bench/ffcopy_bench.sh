#!/usr/bin/env bash
# Benchmark (not a test): the installer's file copy FFCopy on a 200 MB file against cp on the
# same machine and disk.
#
# What it compares, each copying SRC into a fresh, empty directory:
#   FFCopy  bench/ffcopy_run: a program that maps two DOS drives and makes one FFCopy, as the
#           installer makes it (work file given its length first, data in 32 KB DOS reads and
#           writes, date and time, attributes, committed to the disk (fsync), put in place
#           under the final name and the directory committed);
#   cp      "cp SRC DIR/BIG.DAT", plain cp as a user runs it (it flushes nothing). Where the file system lets it,
#           cp copies inside the kernel (copy_file_range, or a reflink that copies no data at
#           all); the script says which it saw.
# For reference, two copies through a program's buffer, as every DOS program must make them:
#   cp --reflink=never (read and write through cp's 128 KB buffer) and dd bs=32k (FFCopy's
#   pieces, without giving the file its length first).
#
# What to expect: a DOS write moves at most 65535 bytes, so FFCopy writes 32 KB pieces and the
# host's file cache takes them in 32 KB folios, while cp's kernel copy writes 64 KB at once;
# FFCopy gives the file its length first and so spares the file system most of its per-page
# reservation, which cp pays. cp --reflink=never is the fair peer for a copy that must pass
# through a program's buffer.
#
# The commands run without a shell, timed with hyperfine in several rounds, one after the
# other in each round, so that a change in the machine's load falls on all of them alike; the
# medians are taken over the runs of all rounds. Prints the medians, the ratio FFCopy / cp
# (the target is at most 1.10) and the ratios to the references.
#
#   bash bench/ffcopy_bench.sh [BUILD_DIR]     (default: build; ROUNDS=5 RUNS=4 by default;
#                                               the work files go under TMPDIR, else /tmp)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
run=$build/bench/ffcopy_run
rounds=${ROUNDS:-5}
runs=${RUNS:-4}
[ -x "$run" ] || { echo "no $run: build first" >&2; exit 2; }
for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a"
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/a/BIG.DAT"
printf 'rm -rf %s/c %s/d\nmkdir %s/c %s/d\n' "$work" "$work" "$work" "$work" > "$work/fresh.sh"

# The copy must be whole: one run first, checked byte for byte.
bash "$work/fresh.sh"
"$run" "$work/a" "$work/c" BIG.DAT
cmp "$work/a/BIG.DAT" "$work/c/BIG.DAT"

# How plain cp copies here.
cp_way="not known (strace is not installed)"
if command -v strace >/dev/null; then
  strace -f -e trace=copy_file_range,ioctl,read,write -o "$work/cp.trace" \
    cp "$work/a/BIG.DAT" "$work/d/probe" 2>/dev/null || true
  if grep -q 'ioctl(.*FICLONE.* = 0' "$work/cp.trace"; then
    cp_way="reflink (FICLONE): no data copied at all"
  elif grep -q 'copy_file_range(.* = [1-9]' "$work/cp.trace"; then
    cp_way="copy_file_range: the data is copied inside the kernel"
  else
    cp_way="read and write through its own buffer"
  fi
fi
echo "work directory: $work on $(df -PT "$work" | awk 'NR == 2 { print $2 " (" $1 ", mounted on " $7 ")" }')"
echo "$(cp --version | head -1): plain cp copies by $cp_way"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

commands=(
  "$run $work/a $work/c BIG.DAT"
  "cp $work/a/BIG.DAT $work/d/BIG.DAT"
  "cp --reflink=never $work/a/BIG.DAT $work/d/BIG.DAT"
  "dd if=$work/a/BIG.DAT of=$work/d/BIG.DAT bs=32k status=none"
)
for round in $(seq "$rounds"); do
  hyperfine -N -w 1 -r "$runs" --style none --export-json "$work/round$round.json" \
    --prepare "bash $work/fresh.sh" "${commands[@]}" > /dev/null
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
names = ["FFCopy", "cp", "cp --reflink=never", "dd bs=32k"]
times = [[] for _ in names]
for r in range(1, rounds + 1):
    for i, result in enumerate(json.load(open(f"{work}/round{r}.json"))["results"]):
        times[i] += result["times"]
medians = [statistics.median(t) for t in times]
print(f"medians over {len(times[0])} runs each ({rounds} rounds):")
for name, t, m in zip(names, times, medians):
    print(f"  {name:20} {m * 1000:7.1f} ms   (min {min(t) * 1000:6.1f}, max {max(t) * 1000:6.1f})")
ratio = medians[0] / medians[1]
print(f"ratio FFCopy / cp: {ratio:.2f} (target at most 1.10: {'met' if ratio <= 1.10 else 'NOT met'})")
print(f"ratio FFCopy / cp --reflink=never: {medians[0] / medians[2]:.2f}, FFCopy / dd bs=32k: {medians[0] / medians[3]:.2f}")
PY
