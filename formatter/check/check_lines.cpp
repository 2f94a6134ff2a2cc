// The check's lines on stderr: the bar that moves on a terminal, and the lines it makes
// room for.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "formatter/check/check_output.h"

namespace {
// Keeps a progress bar on one stderr line by returning the cursor to its start and drawing over
// it. ShowCheckBar sets barOnScreen and ClearCheckBar resets it; CheckLine clears first, so a
// message never lands behind a half-drawn bar.
constexpr int kBarCells = 20;
bool barOnScreen = false;

// "1:05" or "1:02:05".
void Duration(uint64_t seconds, char* text, size_t size) {
  if (seconds >= 3600) {
    std::snprintf(text, size, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
                  static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, size, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
  }
}
}  // namespace

void ClearCheckBar() {
  if (!barOnScreen) return;
  // Blanks 79 columns and returns to the first, so the next text starts on an empty line.
  std::fprintf(stderr, "\r%79s\r", "");
  barOnScreen = false;
}

void ShowCheckBar(const CheckScan& scan, char letter) {
  char bar[kBarCells + 1];
  // Avoids a division by zero for a medium without blocks.
  uint64_t total = scan.blockCount == 0 ? 1 : scan.blockCount;
  // Multiplied in 64 bits, then rounded down: 500 of 1000 blocks fill 10 cells.
  int filled = static_cast<int>(uint64_t{scan.checked} * kBarCells / total);
  std::memset(bar, '.', kBarCells);
  std::memset(bar, '#', static_cast<size_t>(filled));
  bar[kBarCells] = '\0';
  char rate[32] = "";
  char left[32] = "";
  uint64_t perSecond = CheckBytesPerSecond(scan);
  // Without a rate both texts stay empty, which also guards the division below.
  if (perSecond > 0) {
    std::snprintf(rate, sizeof rate, ", %.1f MB/s", static_cast<double>(perSecond) / (1 << 20));
    uint64_t bytesLeft = uint64_t{scan.blockCount - scan.checked} * scan.blockLength;
    char duration[16];
    Duration(bytesLeft / perSecond, duration, sizeof duration);
    std::snprintf(left, sizeof left, ", %s left", duration);
  }
  std::fprintf(stderr, "\r%c: [%s] %u of %u blocks%s%s ", letter, bar, static_cast<unsigned>(scan.checked),
               static_cast<unsigned>(scan.blockCount), rate, left);
  std::fflush(stderr);
  barOnScreen = true;
}

void CheckLine(const char* format, ...) {
  ClearCheckBar();
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}
