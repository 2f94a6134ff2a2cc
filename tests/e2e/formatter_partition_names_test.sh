#!/usr/bin/env bash
# One name and one size for each partition: a batch format's step lines (stderr), its result
# lines (stdout) and the report (text and JSON) name every partition by the number sfdisk and
# the Linux kernel give it (1, then 5, 6, ... for the logical ones; an NSR partition by its
# row) and give it one size, its FAT volume's megabytes rounded down, which is what sfdisk's
# partition size comes to.
set -euo pipefail
export LC_ALL=C.UTF-8
: "${FORMATTER:?FORMATTER must name the formatter program}"
for tool in python3 sfdisk losetup; do
  command -v "$tool" > /dev/null || { echo "formatter_partition_names_test: $tool is missing; skipped"; exit 0; }
done

# shellcheck source=../support/headless.sh
source "$(dirname "$0")/../support/headless.sh"
fail_files="out report.json text"

# sfdisk's partitions of an AT image, "number megabytes" each (the extended one left out);
# at blocks longer than 512 bytes through a read-only loop device of that sector size.
sfdisk_names() {
  local image=$1 block=$2 device=$1 loop=""
  if [ "$block" != 512 ]; then
    loop=$(losetup -b "$block" -f --show -r "$image") || fail "losetup -b $block on $image"
    device=$loop
  fi
  local status=0
  sfdisk --json "$device" > table.json || status=$?
  [ -z "$loop" ] || losetup -d "$loop"
  [ "$status" = 0 ] || fail "sfdisk cannot read $image"
  python3 - "$block" <<'EOF'
import json, re, sys
block = int(sys.argv[1])
table = json.load(open("table.json"))["partitiontable"]
for p in table["partitions"]:
    if p["type"] in ("5", "f"):
        continue
    print(re.search(r"(\d+)$", p["node"]).group(1), p["size"] * block >> 20)
EOF
}

# Format, block length, blocks, partitions asked for (one max among them).
while IFS='|' read -r format block blocks partitions; do
  name="$format at $block with $partitions"
  rm -f names.img
  # shellcheck disable=SC2086
  "$FORMATTER" --format "$format" $partitions --unit "path=names.img,blocks=$blocks,block=$block" > out 2> err ||
    fail "$name: the batch format exits $?"
  steps=$(sed -nE 's/^D: partition ([0-9]+): ([0-9]+) MB.*/\1 \2/p' err)
  results=$(sed -nE 's/^D: [^,]*, partition ([0-9]+): ([0-9]+) MB, .*/\1 \2/p' out)
  writing=$(sed -nE 's/^D: writing partition ([0-9]+)$/\1/p' err)
  "$FORMATTER" --report --json names.img > report.json 2> /dev/null || fail "$name: the JSON report exits $?"
  json=$(python3 -c "
import json
for v in json.load(open('report.json'))['units'][0]['volumes']: print(v['partition'], v['megabytes'])")
  "$FORMATTER" --report names.img > text 2> /dev/null || fail "$name: the report exits $?"
  rows=$(awk '$1 == "part" { on = 1; next } on { print $1, $6 }' text)
  [ -n "$steps" ] || fail "$name: no step line names a partition"
  for shown in "result:$results" "JSON report:$json" "text report:$rows"; do
    [ "${shown#*:}" = "$steps" ] ||
      fail "$name: the ${shown%%:*} lines give $(echo "${shown#*:}" | tr '\n' ';'), the step lines $(echo "$steps" | tr '\n' ';')"
  done
  [ "$writing" = "$(echo "$steps" | cut -d' ' -f1)" ] || fail "$name: the writing lines name $(echo "$writing" | tr '\n' ' ')"
  if [ "$format" = at ]; then
    expected=$(sfdisk_names names.img "$block")
    [ "$steps" = "$expected" ] ||
      fail "$name: the lines give $(echo "$steps" | tr '\n' ';'), sfdisk $(echo "$expected" | tr '\n' ';')"
  fi
done <<'EOF'
at|512|262144|--partition 16:system --partition 20 --partition 8:x --partition max
at|2048|524288|--partition 100 --partition 50:b --partition 50 --partition max
at|1024|65536|--partition max
nsr|2048|131072|--partition 20:one --partition 30 --partition max
EOF
echo "formatter_partition_names_test: passed"
