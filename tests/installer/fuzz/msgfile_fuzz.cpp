// libFuzzer target: a random message file is opened, indexed, walked and displayed, with the
// parameter helpers run on every line it yields. The message file is outside input; no
// content may overflow a buffer, crash or hang these routines.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "installer/src/lib/msgf_if.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/drives.h"

namespace {
std::string directory;

void Discard(const char*, size_t) {}

void SetUpOnce() {
  if (!directory.empty()) return;
  // Made in the current directory, which the test script runs in and removes afterwards.
  char pattern[] = "zepset-fuzz-XXXXXX";
  char* made = mkdtemp(pattern);
  if (made == nullptr) std::abort();
  char* full = realpath(made, nullptr);
  if (full == nullptr) std::abort();
  directory = full;
  std::free(full);
  std::string error;
  DosMapDrive('A', directory.c_str(), &error);
  DosSetConsoleSink(Discard);
}

// The images a display may meet: text, numbers (a drive letter's code among them) and null.
void DisplayBothWays(const char* section, const char* subSection) {
  MessageDisplay(section, nullptr, TextImage("C:\\MOTOOLS"), NumberImage('C'), MsgImage{}, NumberImage(-1),
                 TextImage(nullptr), NumberImage(6), NumberImage(22), TextImage("%s%n"));
  MessageDisplay(section, subSection, NumberImage(5), NumberImage(0));
  MessageDisplay(section, subSection, TextImage("again"));  // a repeat
}

void TakeApart(char* line) {
  SplitRValue(kSplitValueOnly, 0, line);
  SplitRValue(kSplitRecordPrototype, static_cast<uint16_t>(std::strlen(line) % 12), line);
  PathCheck(line);
  int16_t from = 0, to = 0;
  GetFromTo(&from, &to, line);
  char copy[kLineBufferSize];
  std::strncpy(copy, line, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  ConvertUpper(copy);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  {
    std::ofstream out(directory + "/ZEPSET.MSG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (MessageFileOpen("A:\\ZEPSET.EXE") != 0) return 0;
  const char* fixed[] = {"ErrorMessage", "MainMenu", "SystemFileDrive", "Dummy", ""};
  for (int entry = 0; entry < kMessageTableEntries + 5; ++entry) {
    char section[kSectionNameSize];
    const char* name = entry < kMessageTableEntries ? MessageTable[entry].SectionName : fixed[entry - kMessageTableEntries];
    std::strcpy(section, name);
    char subSection[kLineBufferSize] = "";
    // A walk of the section interleaved with displays of it and of another section.
    for (int line = 0; line < 300; ++line) {
      char* got = ParameterGet(section, ParameterBuffer);
      if (got == nullptr) break;
      if (line == 0) {
        std::strncpy(subSection, got, sizeof subSection - 1);
        subSection[std::strcspn(subSection, "=")] = '\0';
      }
      TakeApart(got);
      if (line % 3 == 0) DisplayBothWays(section, subSection);
      if (line % 5 == 4) DisplayBothWays("ErrorMessage", "InvalidParSec");
    }
    ParameterGet(section, ParameterBuffer);  // past the end of the walk
    DisplayBothWays(section, subSection);
  }
  MessageFileClose();
  return 0;
}
