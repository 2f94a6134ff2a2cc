// Installation directory, system drive and the earlier-installation check.
#include "installer/src/zepset/install_path.h"

#include <cstring>
#include <string>
#include <vector>

#include "installer/src/lib/answers.h"
#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/dos_runtime.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kSystemFileDrive = "SystemFileDrive";
constexpr const char* kPrototypes = "DeviceEquPrototype";
constexpr int kPrototypeLines = kPrototypeEntries - 1;

void Bell() { AnswerRefused(); }

// Reads a keyboard line into ParameterBuffer; false when it was longer than the buffer
// holds, which makes it a wrong answer rather than one cut short.
// `hasDefault`: Enter takes an answer, which a run that takes the defaults gives.
bool ReadAnswer(size_t* length, bool hasDefault) {
  *length = ReadAnswerLine(ParameterBuffer, sizeof ParameterBuffer, hasDefault ? "" : nullptr);
  return *length < sizeof ParameterBuffer;
}

bool FileExists(const char* name) {
  DosStream* file = DosStreamOpen(name, "r");
  if (file == nullptr) return false;
  DosStreamClose(file);
  return true;
}

void DropTrailingBlanks(char* path) {
  size_t length = std::strlen(path);
  while (length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\t')) path[--length] = '\0';
}


// A drive-relative path ("C:MOTOOLS\") is completed from that drive's current directory, as
// DOS's own full-name service would: CONFIG.SYS is read from the root at boot. False when the
// drive has no current directory or the full path would not fit a line.
bool CompleteFromDrive(char* path) {
  if (path[2] == '\\' || path[2] == '/') return true;
  char letter = path[0];
  uint8_t drive = static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') + 1);
  std::string directory;
  if (DosGetCurrentDirectory(drive, &directory) != kDosOk) return false;
  std::string full = std::string(path, 2) + "\\" + directory;
  if (!directory.empty()) full += "\\";
  full += path + 2;
  if (full.size() > static_cast<size_t>(kLineBufferSize - 2)) return false;
  std::strcpy(path, full.c_str());
  return true;
}

// Whether the directories of `path`, a full path ("X:\..."), can be made: every name on it
// is one DOS gives a directory (no wildcard or other character DOS refuses, no device name
// such as CON or LPT1) and no ".." climbs above the root. DOS itself would hold such a ".."
// at the root and install somewhere not typed. Each name is put to DOS's own full-name
// service in the deepest directory that exists on the way, which refuses what DOS cannot
// make there. A file met on the way is left to the copy, which names it when it fails.
bool PathCanBeMade(const char* path) {
  std::vector<std::string> names;
  size_t existing = 0;  // of `names`, the first ones that exist as directories
  auto join = [&](size_t count) {
    std::string joined(path, 2);
    for (size_t i = 0; i < count; ++i) joined += "\\" + names[i];
    return joined;
  };
  std::string name;
  for (const char* p = path + 2;; ++p) {
    if (*p != '\0' && *p != '\\' && *p != '/') {
      name += *p;
      continue;
    }
    if (name == "..") {
      if (names.empty()) return false;
      names.pop_back();
      if (existing > names.size()) existing = names.size();
    } else if (!name.empty() && name != ".") {
      std::string candidate = join(existing) + "\\" + name;
      std::string full;
      if (DosTrueName(candidate.c_str(), &full) != kDosOk) return false;
      names.push_back(name);
      uint16_t attributes = 0;
      if (existing + 1 == names.size() && DosGetAttributes(candidate.c_str(), &attributes) == kDosOk) {
        if ((attributes & kDosAttributeDirectory) == 0) return true;
        existing = names.size();
      }
    }
    name.clear();
    if (*p == '\0') return true;
  }
}

// The drive a path or answer names is one DOS has: its current directory can be had. The
// scratch drive of a dry run is none of the user's.
bool DriveExists(char letter) {
  if (DryRun && (letter & ~0x20) == (DryRunWorkDrive[0] & ~0x20)) return false;
  uint8_t drive = static_cast<uint8_t>((letter >= 'a' ? letter - 'a' : letter - 'A') + 1);
  std::string directory;
  return DosGetCurrentDirectory(drive, &directory) == kDosOk;
}

// Asks `section` with the installation directory; on no shows "CancelMessage". 0 or 1.
int16_t AskGoAhead(const char* section) {
  if (GetYesNo(0, section, nullptr, TextImage(InstallToPath), MsgImage{}) == 1) return 0;
  MessageDisplay("CancelMessage", nullptr);
  return 1;
}
}  // namespace

void GetInstallPathName() {
  char DefaultValue[kPathBufferSize] = "";
  InstallToPath[0] = '\0';
  if (const char* line = ParameterGet("InstallPath", ParameterBuffer)) {
    std::strncpy(DefaultValue, line, sizeof DefaultValue - 1);
  }
  DosConsoleWrite("\n", 1);
  for (;;) {
    MessageDisplay("InputInstallPath", nullptr, TextImage(DefaultValue[0] != '\0' ? DefaultValue : "****"));
    size_t length = 0;
    bool fits = ReadAnswer(&length, DefaultValue[0] != '\0');
    if (length == 0) {
      if (DefaultValue[0] == '\0') continue;
      std::strcpy(InstallToPath, DefaultValue);
    } else {
      std::strcpy(InstallToPath, ParameterBuffer);
    }
    DropTrailingBlanks(InstallToPath);
    // The path goes into the DEVICE= line and in front of the commands of AUTOEXEC.BAT.
    // A drive DOS does not have is refused now, not after every file was copied.
    if (!fits || PathCheck(InstallToPath) == 0 || !PathFitsCommandLine(InstallToPath) ||
        !DriveExists(InstallToPath[0]) || !CompleteFromDrive(InstallToPath) || !PathCanBeMade(InstallToPath)) {
      Bell();
      continue;
    }
    // The files and the lines that load them name the place as DOS names it ("C:\\." is
    // "C:\\"), whatever way of writing it was typed.
    TakeFullName(InstallToPath, sizeof InstallToPath);
    ConvertUpper(InstallToPath);
    return;
  }
}

void GetSystemDrive() {
  char DefaultValue[3] = "";
  const char* line = ParameterGet(kSystemFileDrive, ParameterBuffer);
  if (line == nullptr) Quit(8, kSystemFileDrive);
  for (; line != nullptr; line = ParameterGet(kSystemFileDrive, ParameterBuffer)) {
    if (std::strncmp(line, "DefaultDrive", 12) != 0) continue;
    const char* value = SplitRValue(kSplitValueOnly, 0, line);
    if (value == nullptr || !IsAsciiLetter(value[0])) Quit(3, kSystemFileDrive);
    DefaultValue[0] = value[0];
    DefaultValue[1] = ':';
    break;
  }
  DosConsoleWrite("\n", 1);
  for (;;) {
    char shown = DefaultValue[0] != '\0' ? DefaultValue[0] : '?';
    MessageDisplay(kSystemFileDrive, "InputPrompt", NumberImage(static_cast<unsigned char>(shown)));
    size_t length = 0;
    ReadAnswer(&length, DefaultValue[0] != '\0');
    if (length > 1) {
      Bell();
      continue;
    }
    if (length == 0) {
      if (DefaultValue[0] == '\0') {
        Bell();
        continue;
      }
      std::memcpy(InstallToDrive, DefaultValue, sizeof InstallToDrive);
    } else {
      InstallToDrive[0] = ParameterBuffer[0];
      InstallToDrive[1] = ':';
      InstallToDrive[2] = '\0';
    }
    if (IsAsciiLetter(InstallToDrive[0]) && DriveExists(InstallToDrive[0])) return;
    Bell();
  }
}

int16_t CheckAlreadyInstalled() {
  const char* line = ParameterGet(kPrototypes, ParameterBuffer);
  if (line == nullptr) Quit(2, kPrototypes);
  int16_t count = 0;
  for (; line != nullptr; line = ParameterGet(kPrototypes, ParameterBuffer)) {
    // The tables hold nine lines and the empty entry that ends them; a tenth line is refused
    // rather than stored past them.
    if (count == kPrototypeLines) Quit(3, kPrototypes);
    std::strcpy(DeviceDriverProttype[count], line);
    if (SplitRValue(kSplitRecordPrototype, static_cast<uint16_t>(count), DeviceDriverProttype[count]) == nullptr) {
      Quit(3, kPrototypes);
    }
    ++count;
  }
  DeviceDriverProttype[count][0] = '\0';

  if (SamePlace(InstallToPath, ExcutePath)) return 0;

  int16_t ExistCount = 0;
  size_t pathLength = std::strlen(InstallToPath);
  bool endsWithBackslash = pathLength > 0 && InstallToPath[pathLength - 1] == '\\';
  for (int16_t i = 0; i < count; ++i) {
    // At most 255 + 1 + 255 characters: the name always fits InstallToName.
    std::strcpy(InstallToName, InstallToPath);
    if (!endsWithBackslash) std::strcat(InstallToName, "\\");
    std::strcat(InstallToName, DeviceDriverFileName[i]);
    if (FileExists(InstallToName)) ++ExistCount;
  }
  DosConsoleWrite("\n", 1);
  if (ExistCount == count && ParameterGet("ReInstallConfirm", ParameterBuffer) != nullptr) {
    return AskGoAhead("ReInstallConfirm");
  }
  return AskGoAhead("InstallConfirm");
}
