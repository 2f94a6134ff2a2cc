// The fixed windows: title bar, progress windows and bar, low-level format window, and
// the Super Floppy result.
#include <cstdio>
#include <cstring>

#include "formatter/shell/screen.h"
#include "formatter/shell/version.h"
#include "formatter/shell/windows.h"

namespace {
constexpr uint16_t kProgressColumn = 27;
constexpr uint16_t kProgressRow = 10;
// Screen coordinates, not window ones: one column inside the progress window's left edge and on
// its third text line. Moving the window means moving these too.
constexpr uint16_t kBarColumn = 28;
constexpr uint16_t kBarRow = 13;
constexpr uint16_t kBarSteps = 20;
constexpr size_t kBarLength = 24;

// The step the next StepProgressBar call draws, 0 to kBarSteps - 1. Both progress windows share it
// and set it back to 0 on opening.
uint16_t progressStep = 0;

const char kFormattingNow[] = "     Formatting Now     ";
const char kBarBlanks[] = "                        ";

const char* const kProgressLines[] = {kFormattingNow, kBarBlanks, kBarBlanks, "", ""};

const char* const kLowLevelLines[] = {
    "  Low Level Formatting Now  ",
    "                            ",
    "  Start Time:     :  :      ",
    "  Now   Time:     :  :      ",
    "",
    "",
};

const char* const kSuperFloppyLines[] = {
    " Super Floppy Format was successful! ",
    "                    MB free          ",
    " Push any Key.                       ",
    "",
    "",
};
// "MB" stands at window column 21: every figure ends at column 19, a blank before it.
constexpr uint16_t kMegabytesEnd = 20;
constexpr uint16_t kMegabytesRow = 2;
}  // namespace

void ShowTitle() {
  // With a one-digit major version the title takes 64 characters and the terminator; a longer one
  // loses trailing blanks to the cut.
  char title[65];
  std::snprintf(title, sizeof title, "%18sMagneto-optical Disk Formatter   Ver%u.%02u%6s", "",
                static_cast<unsigned>(kProgramVersionMajor), static_cast<unsigned>(kProgramVersionMinor), "");
  const char* const lines[] = {title, "", ""};
  WindowRec window;
  OpenWindow(kWindowNoSave, &window, lines, kCentre, 1, kAttrWindow);
}

void OpenProgressWindow(WindowRec* window) {
  progressStep = 0;
  OpenWindow(kWindowShadow, window, kProgressLines, kProgressColumn, kProgressRow, kAttrWindow);
}

void OpenPartitionProgressWindow(uint16_t partition) {
  char partitionLine[] = "    < Partition  0 >    ";
  // Index 17 is the "0" in the line above. Only the last digit fits, so partition 12 shows as 2.
  partitionLine[17] = static_cast<char>('0' + partition % 10);
  const char* const lines[] = {kFormattingNow, partitionLine, kBarBlanks, "", ""};
  progressStep = 0;
  WindowRec window;
  OpenWindow(kWindowShadow | kWindowNoSave, &window, lines, kProgressColumn, kProgressRow, kAttrWindow);
}

// Draws straight to the screen, so it needs no window record and serves either progress window,
// which must be open by then.
void StepProgressBar() {
  char bar[kBarLength + 1];
  std::memset(bar, ' ', kBarLength);
  // Step 0 draws one star and step 19 draws twenty, at 2 to 21, which leaves two blanks at each
  // end. The next call starts again with one star.
  std::memset(bar + 2, '*', progressStep + 1);
  bar[kBarLength] = '\0';
  PutString(kBarColumn, kBarRow, kAttrWindow, bar);
  progressStep = (progressStep + 1) % kBarSteps;
}

void OpenLowLevelWindow(WindowRec* window) {
  OpenWindow(kWindowShadow, window, kLowLevelLines, kProgressColumn, kProgressRow, kAttrWindow);
}

void ShowSuperFloppyDone(uint16_t freeMegabytes) {
  WindowRec window;
  OpenWindow(kWindowShadow, &window, kSuperFloppyLines, kCentre, 10, kAttrWindow);
  char number[6];
  int digits = std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(freeMegabytes));
  // Set right by its digit count: "128" starts at column 17 and ends at 19. The largest figure,
  // 65535, still fits the buffer with its terminator.
  PutStringInWindow(static_cast<uint16_t>(kMegabytesEnd - digits), kMegabytesRow, &window, kAttrWindow, number);
  GetKey();
  CloseWindow(&window);
}
