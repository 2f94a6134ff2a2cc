# Loop devices for the tests that read an image through one (2048-byte sectors for sfdisk).
# Sourced, not run.

# detach_loop DEVICE IMAGE: lets DEVICE go and waits (at most 10 s) until no loop device
# backs IMAGE any more. The kernel defers the detach while something (udev's probe after the
# attach) still holds the device open, and the formatter refuses an image that a loop device
# uses, so the next run over IMAGE must not start before the detach is done.
detach_loop() {
  local device=$1 image=$2 tries=0
  losetup -d "$device" 2> /dev/null || true
  while [ -n "$(losetup -j "$image" 2> /dev/null)" ] && [ "$tries" -lt 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
}
