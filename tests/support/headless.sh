# Shell helpers for the tests that run a real program without a terminal (the formatter with
# --screen none, a key script and --dump-screen dump): a temporary directory to work in,
# entered at once and removed on exit, and a failure that shows what the last run left.
# Source it before anything else of the test.
#   fail MESSAGE      prints MESSAGE, then those of dump, err and the files named in
#                     $fail_files that exist, and exits 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail_files=""

fail() {
  echo "FAIL: $*" >&2
  for f in dump err $fail_files; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}
