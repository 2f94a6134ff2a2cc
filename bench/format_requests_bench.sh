#!/usr/bin/env bash
# Benchmark (not a test): how many write requests the formats send, and what that costs on a
# real MO drive, beside the peer tools that make the same volumes.
#
# Four cases, each on a fresh sparse 640 MB image:
#   sf      a Super Floppy on 2048-byte blocks, labelled (the label pass included);
#           peer: mkfs.fat -a -F 16 -S 2048 -s 8 -R 1 -r 512 -f 2, the same volume;
#   at3     an AT layout of three 200 MB partitions on 512-byte blocks;
#   at10    an AT layout of ten 60 MB partitions on 512-byte blocks;
#           peer: sfdisk with the same partitions, then mkfs.fat -F 16 in each;
#   nsr3    an NSR volume of three 200 MB partitions on 2048-byte blocks;
#           peer: mkfs.fat -F 16 -S 2048 in each partition (the NSR descriptors have no peer).
# The formatter runs whole, as a user runs it, driven by a key script without a terminal.
#
# For each it prints the read and write requests the image received, the bytes they carried
# and the flushes (counted with strace as the read, write and fsync system calls on the
# image: the driver stand-in makes one pread or pwrite per request, and a few reads of its
# own when it opens an image to guess its block length), the whole-process wall time
# (hyperfine, median), and what a drive that pays 30 ms a request and moves 2 MB/s would
# take: requests x 30 ms + bytes / 2 MB/s (2 MB = 2^21 bytes). Both sides run alike: the
# formatter and the peer's commands each straight from one loop of the same shell, with no
# shell of its own around either; the flush column says which side flushed the image to the
# medium before it ended, as mkfs.fat and sfdisk do. With BASELINE naming another formatter
# program (an older build, say) its figures are printed as well.
#
#   bash bench/format_requests_bench.sh [BUILD_DIR]   (default: build; a relative BUILD_DIR is
#                                                      taken from where the script was started;
#                                                      RUNS=10 measured runs of LOOPS=20
#                                                      formats each by default; the images go
#                                                      under TMPDIR, else /tmp)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# Taken whole before the script changes directory.
build=$(cd "${1:-$src/build}" 2> /dev/null && pwd) || { echo "no build directory ${1:-$src/build}" >&2; exit 2; }
formatter=$build/formatter/formatter
baseline=${BASELINE:-}
runs=${RUNS:-10}
loops=${LOOPS:-20}
[ -x "$formatter" ] || { echo "no $formatter: build first" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "BASELINE=$baseline is not a program" >&2; exit 2; }
for tool in hyperfine strace python3 mkfs.fat sfdisk partx; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test installs most)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

downs() { local keys=""; for _ in $(seq "$1"); do keys+="Down "; done; echo "$keys"; }

# Keys from the unit list: the format's letter, then a partition of MB in each of COUNT rows,
# Done and Register; the notice, Esc at the unit list and the reboot notice.
partition_keys() {
  local letter=$1 count=$2 mb=$3 keys="Enter $1 "
  for row in $(seq 0 $((count - 1))); do
    [ "$row" -gt 0 ] && keys+="Down "
    keys+="Enter \"$mb\" Enter Enter "
  done
  if [ "$letter" = a ]; then
    keys+="$(downs $((10 - count + 1)))Enter Enter Enter Esc Enter"
  else
    keys+="Esc Enter Enter Esc Enter"
  fi
  echo "$keys"
}

# add_case NAME BLOCK BLOCKS KEYS: the image's block length and count, and the key script.
declare -A block_of blocks_of keys_of
add_case() { block_of[$1]=$2; blocks_of[$1]=$3; keys_of[$1]=$4; }
add_case sf 2048 310352 'Enter s Enter "BENCH" Enter Enter Esc Esc'
add_case at3 512 1310720 "$(partition_keys a 3 200)"
add_case at10 512 1310720 "$(partition_keys a 10 60)"
add_case nsr3 2048 310352 "$(partition_keys N 3 200)"
cases=(sf at3 at10 nsr3)

fresh() { rm -f "$work/$1.img"; truncate -s $((${blocks_of[$1]} * ${block_of[$1]})) "$work/$1.img"; }

# The peer's commands for a case, one a line over the image "$IMG", made from the layout the
# formatter leaves (so both write the same partitions).
make_peer() {
  local name=$1 image=$work/$1.img peer=$work/$1.peer
  : > "$peer"
  case $name in
    sf)
      echo 'mkfs.fat -a -F 16 -S 2048 -s 8 -R 1 -r 512 -f 2 -n BENCH "$IMG" > /dev/null' >> "$peer" ;;
    at*)
      sfdisk --dump "$image" | grep -v '^label-id\|^device' > "$work/$name.layout"
      echo "sfdisk -q --no-reread --no-tell-kernel \"\$IMG\" < $work/$name.layout" >> "$peer"
      partx -g -o START,SECTORS,TYPE "$image" | while read -r start sectors type; do
        [ "$type" = 0x5 ] && continue
        echo "mkfs.fat -F 16 --offset $start \"\$IMG\" $((sectors / 2)) > /dev/null" >> "$peer"
      done ;;
    nsr*)
      for b in 259 260 261; do
        start=$(od -An -t u4 -j $((b * 2048 + 188)) -N 4 "$image" | tr -d ' ')
        length=$(od -An -t u4 -j $((b * 2048 + 192)) -N 4 "$image" | tr -d ' ')
        echo "mkfs.fat -F 16 -S 2048 --offset $start \"\$IMG\" $((length * 2)) > /dev/null" >> "$peer"
      done ;;
  esac
}

run_ours() { # PROGRAM CASE
  "$1" --screen none --unit "path=$work/$2.img,block=${block_of[$2]}" --keys "${keys_of[$2]}" \
    < /dev/null > /dev/null 2>&1
}

# count NAME SCRIPT: strace's system calls on the case's image while SCRIPT runs over it (as
# IMG, from the same shell the timed loops use): "reads readBytes writes writtenBytes
# flushes".
count() {
  local name=$1 script=$2
  fresh "$name"
  IMG=$work/$name.img strace -f -y -e trace=read,pread64,preadv,preadv2,write,pwrite64,pwritev,pwritev2,fsync,fdatasync \
    -o "$work/trace" bash "$script" > /dev/null 2>&1
  awk -v img="<$work/$name.img>" '
    index($0, img) && /^[0-9]+ +(read|pread64|preadv|preadv2)\(/ && /= [0-9]+$/ { r++; rb += $NF }
    index($0, img) && /^[0-9]+ +(write|pwrite64|pwritev|pwritev2)\(/ && /= [0-9]+$/ { w++; wb += $NF }
    index($0, img) && /^[0-9]+ +(fsync|fdatasync)\(/ { f++ }
    END { print r + 0, rb + 0, w + 0, wb + 0, f + 0 }' "$work/trace"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
: > "$work/figures"
for name in "${cases[@]}"; do
  fresh "$name"
  run_ours "$formatter" "$name" || { echo "the formatter failed on $name" >&2; exit 1; }
  make_peer "$name"
  ours_line='--screen none --unit "path=$IMG,block='"${block_of[$name]}"'" --keys '"'${keys_of[$name]}'"' < /dev/null > /dev/null 2>&1'
  # Each side's commands as one body, run once over IMG to be counted, and LOOPS times from
  # one loop to be timed: the same shell around the formatter and the peer alike.
  echo "$formatter $ours_line || exit 1" > "$work/$name.ours.body"
  sed 's/$/ || exit 1/' "$work/$name.peer" > "$work/$name.peers.body"
  [ -z "$baseline" ] || echo "$baseline $ours_line || exit 1" > "$work/$name.base.body"
  ours=$(count "$name" "$work/$name.ours.body")
  peer=$(count "$name" "$work/$name.peers.body")
  base="- - - - -"
  [ -n "$baseline" ] && base=$(count "$name" "$work/$name.base.body")
  # A format takes a few milliseconds: each measured command makes LOOPS of them, each on an
  # image of its own, made fresh (and sparse) before the run and not timed.
  printf 'for i in $(seq %s); do rm -f %s.$i.img; truncate -s %s %s.$i.img; done\n' "$loops" "$work/$name" \
    $((${blocks_of[$name]} * ${block_of[$name]})) "$work/$name" > "$work/$name.fresh.sh"
  loop() { # SCRIPT BODY: BODY for each image (IMG in it names the image)
    { printf 'for i in $(seq %s); do\n  IMG=%s.$i.img\n' "$loops" "$work/$name"; cat "$2"; echo done; } > "$1"
  }
  loop "$work/$name.ours.sh" "$work/$name.ours.body"
  loop "$work/$name.peers.sh" "$work/$name.peers.body"
  commands=("bash $work/$name.ours.sh" "bash $work/$name.peers.sh")
  if [ -n "$baseline" ]; then
    loop "$work/$name.base.sh" "$work/$name.base.body"
    commands+=("bash $work/$name.base.sh")
  fi
  hyperfine -N -w 2 -r "$runs" --style none --export-json "$work/$name.json" --prepare "bash $work/$name.fresh.sh" \
    "${commands[@]}" > /dev/null 2> "$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }
  echo "$name $ours $peer $base" >> "$work/figures"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" "$runs" "$loops" <<'PY'
import json, statistics, sys
work, runs, loops = sys.argv[1], sys.argv[2], int(sys.argv[3])
titles = {"sf": "Super Floppy, 640 MB, 2048-byte blocks", "at3": "AT, 3 partitions, 640 MB, 512-byte blocks",
          "at10": "AT, 10 partitions, 640 MB, 512-byte blocks", "nsr3": "NSR, 3 partitions, 640 MB, 2048-byte blocks"}
peers = {"sf": "mkfs.fat", "at3": "sfdisk + mkfs.fat", "at10": "sfdisk + mkfs.fat", "nsr3": "mkfs.fat x 3"}
def drive(requests, moved):
    return requests * 0.030 + moved / (2 << 20)
print(f"{'':26} {'reads':>6} {'writes':>7} {'bytes written':>14} {'flushes':>8} {'wall time':>12} {'30 ms drive':>12}")
for line in open(f"{work}/figures"):
    name, *fields = line.split()
    results = json.load(open(f"{work}/{name}.json"))["results"]
    medians = [statistics.median(r["times"]) / loops for r in results]
    print(titles[name])
    rows = [("formatter", fields[0:5], medians[0]), (peers[name], fields[5:10], medians[1])]
    if fields[10] != "-":
        rows.append(("BASELINE formatter", fields[10:15], medians[2]))
    for label, f, m in rows:
        r, rb, w, wb, flushes = (int(x) for x in f)
        print(f"  {label:24} {r:6d} {w:7d} {wb:14d} {flushes:8d} {m * 1000:9.1f} ms {drive(r + w, rb + wb):10.2f} s")
    print(f"  wall time formatter / {peers[name]}: {medians[0] / medians[1]:.2f}")
print(f"(wall time: the hyperfine median over {runs} runs of {loops} formats each, on fresh images, divided")
print(" by the formats; the drive: (reads + writes) x 30 ms + bytes read and written / 2 MB/s)")
PY
