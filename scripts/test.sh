#!/usr/bin/env bash
# Installs what is missing, builds a normal and an address+undefined-behaviour sanitizer
# configuration and runs every test in both, then builds the fuzz targets with clang and
# runs their bounded exploration once.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh" test
jobs=$(nproc)
for config in normal:OFF sanitize:ON; do
  name=${config%%:*}; sanitize=${config##*:}
  dir="$src/build-test-$name"
  echo "== $name build" >&2
  cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE="$sanitize" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $name tests" >&2
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done

# The fuzz configuration: libFuzzer needs clang (scripts/deps.sh test installs it).
clangxx=$(command -v clang++ || true)
if [ -z "$clangxx" ]; then
  echo "== fuzz: clang++ is not installed; the fuzz targets were not run" >&2
  exit 1
fi
dir="$src/build-test-fuzz"
echo "== fuzz build" >&2
CC=$(command -v clang) CXX=$clangxx cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON >/dev/null
cmake --build "$dir" -j"$jobs"
echo "== fuzz targets" >&2
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
