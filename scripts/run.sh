#!/usr/bin/env bash
# Builds the programs and opens the formatter in this terminal on its default image
# (MO.IMG in the current directory, created as a 640 MB medium when missing).
# Any arguments go to the formatter.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh" build
# Quiet when all is well; the whole output when a step fails.
quiet() {
  local out
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}
quiet cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
quiet cmake --build "$src/build" -j"$(nproc)" --target formatter zepset formatter_manual_page zepset_manual_page
exec "$src/build/formatter/formatter" "$@"
