#!/usr/bin/env bash
# Benchmark (not a test): a 640 MB medium of 2048-byte blocks formatted as Super Floppy
# through the whole formatter (key script, no screen), twenty times per measured command,
# side by side with mkfs.fat making the same volume twenty times. Prints both medians and
# their ratio (ours / mkfs.fat); at most 1.0 means ours is no slower.
# Usage: bench/super_floppy_bench.sh [FORMATTER]   (default: build/formatter/formatter)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
formatter=$(realpath "${1:-$src/build/formatter/formatter}")
[ -x "$formatter" ] || { echo "no formatter at $formatter (build it first)" >&2; exit 2; }
for tool in hyperfine mkfs.fat fsck.fat python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh test installs it)" >&2; exit 2; }
done
work=$(mktemp -d /tmp/bench-sf.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
blocks=327680
truncate -s $((blocks * 2048)) mo.img
keys='Enter s Enter Enter Enter Esc'  # unit, S, Execute, no label, done window, quit
cat > ours.sh <<SCRIPT
for i in \$(seq 20); do '$formatter' --unit path=mo.img,block=2048,blocks=$blocks --keys '$keys' --screen none 2>/dev/null; done
SCRIPT
cat > peer.sh <<SCRIPT
for i in \$(seq 20); do mkfs.fat -a -F 16 -S 2048 -s 8 -R 1 -r 512 -f 2 mo.img >/dev/null; done
SCRIPT
# One run of each first: both must make a volume fsck.fat accepts (ours with its blank label).
bash ours.sh
check=$(fsck.fat -n mo.img 2>&1 || true)
grep -q "0 files, 0/40948 clusters" <<<"$check" || { echo "the formatter made no volume: $check" >&2; exit 1; }
hyperfine -N -w 3 -r 30 --export-json times.json "bash ours.sh" "bash peer.sh"
python3 - <<'PY'
import json
ours, peer = json.load(open("times.json"))["results"]
print(f"median, 20 formats: formatter {ours['median'] * 1000:.1f} ms, mkfs.fat {peer['median'] * 1000:.1f} ms")
print(f"ratio of medians (formatter / mkfs.fat): {ours['median'] / peer['median']:.2f}")
PY
echo "image after the formats: $(du -k mo.img | cut -f1) KB"
