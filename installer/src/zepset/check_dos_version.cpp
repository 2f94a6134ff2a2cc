// The DOS version check.
#include "installer/src/zepset/check_dos_version.h"

#include <cstring>

#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_system.h"

namespace {
constexpr int16_t kDirectionLines = 9;
constexpr const char* kDirections = "DOSVerDirection";
}  // namespace

// The first walk maps major versions to section names; the second reads the section chosen for the
// running DOS to learn whether it asks or refuses. Both walks fill ParameterBuffer, so the first
// must finish before the second starts.
int16_t CheckDOSVer() {
  char DOSVerMsgSection[10][kLineBufferSize] = {};
  const char* DOSVerTable[10] = {};
  int16_t ParameterCount = 0;
  int16_t MsgType = -1;
  int16_t MsgImageNotExist = 1;
  const int16_t MsgTypeParSubSecLen = 11;
  const int16_t MsgImageParSubSecLen = 12;

  while (char* line = ParameterGet(kDirections, ParameterBuffer)) {
    // Rows 1 to 9 are used, so a tenth line has to end the run before it is stored past the array.
    if (++ParameterCount > kDirectionLines) Quit(3, kDirections);
    // The name is copied before the cut below ends the line at its "=" and before the next read
    // overwrites the buffer.
    if (const char* section = SplitRValue(kSplitValueOnly, 0, line)) {
      std::strcpy(DOSVerMsgSection[ParameterCount], section);
    }
    line[std::strcspn(line, " \t=")] = '\0';
    int16_t FromNumber = 0;
    int16_t ToNumber = 0;
    if (GetFromTo(&FromNumber, &ToNumber, line) != 0) Quit(3, kDirections);
    // A line without a section name still has its range checked, but leaves earlier mappings
    // standing.
    if (DOSVerMsgSection[ParameterCount][0] == '\0') continue;
    // Later lines win where ranges overlap; a range whose start lies above its end covers nothing.
    for (int16_t version = FromNumber; version <= ToNumber; ++version) {
      DOSVerTable[version] = DOSVerMsgSection[ParameterCount];
    }
  }

  DosVersion running = DosGetVersion();
  int16_t MajorVersion = running.major;
  int16_t MinorVersion = running.minor;
  // The bound comes first because the table ends at 9; a version above it, or one no line covers,
  // goes on without a message.
  if (MajorVersion > 9 || DOSVerTable[MajorVersion] == nullptr) return 1;
  const char* section = DOSVerTable[MajorVersion];

  while (const char* line = ParameterGet(section, ParameterBuffer)) {
    if (std::strncmp(line, "MessageType", MsgTypeParSubSecLen) == 0) {
      MsgType = std::strstr(line, "Yes") != nullptr ? 1 : 0;
    } else if (std::strncmp(line, "MessageImage", MsgImageParSubSecLen) == 0) {
      MsgImageNotExist = 0;
    }
  }
  // A section absent from the message file yields no lines, so both flags keep their starting
  // values and the run ends here too.
  if (MsgType == -1 || MsgImageNotExist == 1) Quit(3, section);

  int16_t ExitCode;
  DosConsoleWrite("\n", 1);
  if (MsgType == 1) {
    ExitCode = GetYesNo(0, section, "MessageImage", NumberImage(MajorVersion), NumberImage(MinorVersion));
  } else {
    MessageDisplay(section, "MessageImage", NumberImage(MajorVersion), NumberImage(MinorVersion));
    ExitCode = 0;
  }
  DosConsoleWrite("\n", 1);
  return ExitCode;
}
