// Reading a run of an image to verify it.
#include "pc/modrv/image_verify.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t kPieceBytes = 1 << 20;

// The pages of a piece are moved through a pipe to /dev/null: the kernel reads them into its
// cache as for any read (a bad sector fails it the same way), and nothing is copied to us.
struct Sink {
  int pipe[2] = {-1, -1};
  int null = -1;
  bool usable = false;
};

Sink& TheSink() {
  static Sink sink = [] {
    Sink made;
    if (pipe2(made.pipe, O_CLOEXEC) != 0) return made;
    fcntl(made.pipe[1], F_SETPIPE_SZ, static_cast<int>(kPieceBytes));
    made.null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    made.usable = made.null >= 0;
    return made;
  }();
  return sink;
}

// Bytes moved from `fd` at `offset`, or -1 with errno; EINVAL when the file takes no splice.
ssize_t SplicePiece(Sink& sink, int fd, uint64_t offset, size_t length) {
  loff_t at = static_cast<loff_t>(offset);
  ssize_t moved = splice(fd, &at, sink.pipe[1], nullptr, length, SPLICE_F_MOVE);
  if (moved <= 0) return moved;
  for (ssize_t drained = 0; drained < moved;) {
    ssize_t out = splice(sink.pipe[0], nullptr, sink.null, nullptr, static_cast<size_t>(moved - drained), SPLICE_F_MOVE);
    if (out < 0 && errno == EINTR) continue;
    if (out <= 0) {
      // The pipe must not keep what it holds for the next piece.
      sink.usable = false;
      errno = EIO;
      return -1;
    }
    drained += out;
  }
  return moved;
}

ssize_t ReadPiece(int fd, uint64_t offset, size_t length) {
  static std::vector<uint8_t> piece(kPieceBytes);
  return pread(fd, piece.data(), length, static_cast<off_t>(offset));
}
}  // namespace

int ModrvVerifySectors(const ModrvUnit& unit, uint32_t sector, uint32_t count) {
  Sink& sink = TheSink();
  uint64_t offset = uint64_t{sector} * 512;
  uint64_t left = uint64_t{count} * 512;
  while (left > 0) {
    size_t length = left < kPieceBytes ? static_cast<size_t>(left) : kPieceBytes;
    ssize_t done = -1;
    if (sink.usable) {
      done = SplicePiece(sink, unit.fd, offset, length);
      if (done < 0 && errno == EINVAL) sink.usable = false;  // read it instead
    }
    if (!sink.usable) done = ReadPiece(unit.fd, offset, length);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return EIO;  // the medium ended early
    offset += static_cast<uint64_t>(done);
    left -= static_cast<uint64_t>(done);
  }
  return 0;
}
