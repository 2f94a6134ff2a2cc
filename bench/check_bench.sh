#!/usr/bin/env bash
# Benchmark (not a test): formatter --check of an image of 512 MB of data (2048-byte blocks,
# in the page cache, as dd finds it too) side by side with `dd bs=1M` reading the same image
# to /dev/null. Prints both medians and their ratio (ours / dd); at most 1.0 means the check
# reads no slower. Then the check's peak memory on media of 512 MB and 4 GB (sparse): the
# same, whatever the medium's size.
# Usage: bench/check_bench.sh [FORMATTER]   (default: build/formatter/formatter)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
formatter=$(realpath "${1:-$src/build/formatter/formatter}")
[ -x "$formatter" ] || { echo "no formatter at $formatter (build it first)" >&2; exit 2; }
for tool in hyperfine dd python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test installs it)" >&2; exit 2; }
done
work=$(mktemp -d /tmp/bench-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Data rather than holes, so that both copy real pages.
dd if=/dev/urandom of=mo.img bs=1M count=512 status=none
"$formatter" --check --unit path=mo.img,block=2048 > out 2>&1 || { cat out >&2; exit 1; }
grep -q "every block readable" out || { echo "the check did not read the image: $(cat out)" >&2; exit 1; }
hyperfine -N -w 3 -r 20 --export-json times.json \
  "$formatter --check --unit path=mo.img,block=2048" "dd if=mo.img of=/dev/null bs=1M"
python3 - <<'PY'
import json
ours, peer = json.load(open("times.json"))["results"]
print(f"median, 512 MB: formatter --check {ours['median'] * 1000:.1f} ms, dd bs=1M {peer['median'] * 1000:.1f} ms")
print(f"ratio of medians (check / dd): {ours['median'] / peer['median']:.2f}")
PY
truncate -s 4G large.img
peak() { /usr/bin/time -f %M "$formatter" --check --unit "path=$1,block=2048" 2>&1 >/dev/null | tail -n 1; }
if [ -x /usr/bin/time ]; then
  echo "peak memory (KB): 512 MB medium $(peak mo.img), 4 GB medium $(peak large.img)"
fi
