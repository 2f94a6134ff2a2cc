// The critical-error handler's two windows and its entry on the DOS vector.
#include "formatter/shell/critical_error.h"

#include "formatter/shell/main_flow.h"
#include "formatter/shell/screen.h"
#include "formatter/shell/windows.h"
#include "pc/dos/critical.h"
#include "pc/dos/drive_letter.h"

namespace {
constexpr uint8_t kReadFault = 0x0B;
constexpr uint16_t kNotDiskError = 0x8000;  // AH bit 7: the error is not a disk's, AL names no drive
constexpr uint16_t kLastDrive = 25;          // AL 25 is Z:
constexpr uint16_t kWindowRow = 9;
constexpr int kLetterPosition = 13;

// The drive line carries the failing drive's letter, written into the text itself before
// the window opens.
char notReadyDrive[] = "      Drive   :      ";
char readFaultDrive[] = "      Drive   :      ";
const char* const kNotReadyLines[] = {"  Not ready reading  ", notReadyDrive, " <I>Ignore  <R>Retry ", "", ""};
const char* const kReadFaultLines[] = {"  File is not found. ", readFaultDrive, " <I>Ignore  <R>Retry ", "", ""};

uint8_t AsCapital(uint16_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<uint8_t>(key - 'a' + 'A');
  return key <= 0xFF ? static_cast<uint8_t>(key) : 0;
}

// What DOS calls: the answer as DOS's action code.
uint8_t CriticalErrorEntry(uint16_t ax, uint16_t di, const void* deviceHeader) {
  switch (CriticalErrorHandler(ax, di, deviceHeader)) {
    case 'I': return kCriticalIgnore;
    case 'R': return kCriticalRetry;
    default: return kCriticalTerminate;
  }
}

// The drive DOS reports in AL (0 = A:): the window's text asks the user to look at that
// drive, and naming the boot drive for a unit on F: would send them to the hard disk. An
// error that is not a disk's names no drive in AL, so the boot drive stands for it.
char FailingDriveLetter(uint16_t ax) {
  uint16_t drive = ax & 0xFF;
  if ((ax & kNotDiskError) != 0 || drive > kLastDrive) return DriveLetter(bootDrive);
  return DriveLetter(drive + 1u);
}
}  // namespace

uint8_t CriticalErrorHandler(uint16_t ax, uint16_t di, const void*) {
  char letter = FailingDriveLetter(ax);
  bool readFault = (di & 0xFF) == kReadFault;
  (readFault ? readFaultDrive : notReadyDrive)[kLetterPosition] = letter;
  WindowRec window;
  OpenWindow(kWindowShadow, &window, readFault ? kReadFaultLines : kNotReadyLines, kCentre, kWindowRow, kAttrCritical);
  uint8_t answer = AsCapital(GetKey());
  while (answer != 'I' && answer != 'R') answer = AsCapital(GetKey());
  CloseWindow(&window);
  return answer;
}

void InstallCriticalErrorHandler() { DosSetCriticalErrorVector(CriticalErrorEntry); }
