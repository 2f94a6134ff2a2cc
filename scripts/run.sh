#!/usr/bin/env bash
# Builds the programs and opens the formatter in this terminal on its default image
# (MO.IMG in the current directory, created as a 640 MB medium when missing).
# Any arguments go to the formatter.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh" build
cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$src/build" -j"$(nproc)" --target formatter zepset >/dev/null
exec "$src/build/formatter/formatter" "$@"
