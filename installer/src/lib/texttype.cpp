// The pager.
#include "installer/src/lib/texttype.h"

#include <cstdint>
#include <cstring>

#include "installer/src/lib/msgf_if.h"
#include "pc/dos/console.h"

namespace {
constexpr int16_t kLinesPerPage = 22;
constexpr int16_t kNearlyFullPage = 19;  // fewer than 5 lines of a 23-line screen are left
}  // namespace

void TextType(DosStream* FilePointer, const char* SectionName, const char* SubSectionName, const char* InsrtMessage) {
  int16_t LineCount = 0;
  char Buffer[259];
  DosConsoleWrite("\n", 1);
  while (DosStreamGets(Buffer, 256, FilePointer) != nullptr) {
    DosConsoleWrite(Buffer, std::strlen(Buffer));
    // A text of exactly 22 lines pauses here and leaves the count at 0, so no "EndWait" follows.
    if (++LineCount == kLinesPerPage) {
      PutMoreImage("More");
      LineCount = 0;
    }
  }
  // A null from the read loop means end of text or a failure; only this check tells them apart.
  if (DosStreamError(FilePointer)) {
    MessageDisplay(SectionName, SubSectionName, TextImage(InsrtMessage));
    return;
  }
  // Only 19 to 21 can pass: 41 lines leave 19 and wait, 40 leave 18 and do not.
  if (LineCount >= kNearlyFullPage) {
    PutMoreImage("EndWait");
    DosConsoleWrite("\n", 1);
  }
}

void PutMoreImage(const char* SubSectionName) {
  DosConsoleWrite("\n", 1);
  MessageDisplay("PauseReadMe", SubSectionName);
  DosReadKeyNoEcho();
  while (DosKeyWaiting()) DosReadKeyNoEcho();
  DosConsoleWrite("\n", 1);
}

void MakeRoomOnPage(PageCount* Count, int16_t Rows) {
  // With 20 rows counted, 2 more fit and 3 pause first. A fresh page never pauses, even for a
  // block taller than 22 rows.
  if (Count->LineCount > 0 && Count->LineCount + Rows > kLinesPerPage) {
    PutMoreImage("More");
    Count->LineCount = 0;
  }
  Count->LineCount = static_cast<int16_t>(Count->LineCount + Rows);
}
