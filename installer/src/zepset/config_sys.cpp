// The CONFIG.SYS update and the replace-or-example step of both system files.
#include "installer/src/zepset/config_sys.h"

#include <cstring>
#include <string>

#include "installer/src/lib/ffcopy.h"
#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/autoexec_bat.h"
#include "installer/src/zepset/file_update.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kSuffixSection = "SaveFileSuffixName";
constexpr const char* kDirectionSection = "ConfigSysEditDirection";
constexpr const char* kPrototypeSection = "DeviceEquPrototype";
constexpr const char* kConfigSys = "\\CONFIG.SYS";
constexpr const char* kAutoexecBat = "\\AUTOEXEC.BAT";
constexpr int kDirectionLines = 10;
constexpr int kPrePositive = 0;
constexpr int kPostPositive = 1;

bool EndsWithBackslash(const char* path) {
  size_t length = std::strlen(path);
  return length > 0 && path[length - 1] == '\\';
}

// The driver lines, up to the empty prototype entry that ends them.
int DriverCount() {
  int count = 0;
  while (count < kPrototypeEntries && DeviceDriverProttype[count][0] != '\0') ++count;
  return count;
}

// Two names of one file: by their full names where DOS can form them, else by their text.
bool SameFile(const char* a, const char* b) {
  std::string first, second;
  if (DosTrueName(a, &first) == kDosOk && DosTrueName(b, &second) == kDosOk) return first == second;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// SystemFileName and the names of its backup, example and work files, for `FileName`.
// Every part is at most 255 characters, so each name fits its 578 bytes.
void FormFileNames(const char* FileName) {
  std::strcpy(SystemFileName, InstallToDrive);
  std::strcat(SystemFileName, FileName);
  size_t throughPeriod = static_cast<size_t>(std::strchr(SystemFileName, '.') - SystemFileName) + 1;
  std::memcpy(BackUpSystemFileName, SystemFileName, throughPeriod);
  BackUpSystemFileName[throughPeriod] = '\0';
  std::strcat(BackUpSystemFileName, BackUpFileExtName);
  std::strcpy(ExampleSystemFileName, InstallToPath);
  if (!EndsWithBackslash(InstallToPath)) std::strcat(ExampleSystemFileName, "\\");
  std::strcat(ExampleSystemFileName, std::strrchr(BackUpSystemFileName, '\\') + 1);
  std::strcpy(WorkFile1Name, InstallToDrive);
  std::strcat(WorkFile1Name, "\\$ZP_T1$$.$$$");
  std::strcpy(WorkFile2Name, InstallToDrive);
  std::strcat(WorkFile2Name, "\\$ZP_T2$$.$$$");
}

// A suffix of SYS or BAT (with an install path in the root for the example) would save the
// backup or the example over the system file itself: refused before anything is written.
void CheckSaveNames(const char* FileName) {
  FormFileNames(FileName);
  if (SameFile(BackUpSystemFileName, SystemFileName) || SameFile(ExampleSystemFileName, SystemFileName)) {
    Quit(3, kSuffixSection);
  }
}

void ReadSuffix() {
  const char* line = ParameterGet(kSuffixSection, ParameterBuffer);
  if (line == nullptr) Quit(6, kSuffixSection);
  std::strncpy(BackUpFileExtName, line, kSuffixSize - 1);
  BackUpFileExtName[kSuffixSize - 1] = '\0';
}

// Every driver line must fit the line it is built in before anything is written.
void CheckDriverLines() {
  char line[kLineBufferSize];
  for (int i = 0; i < DriverCount(); ++i) {
    if (!BuildDeviceDriverLine(i, line, sizeof line)) Quit(3, kPrototypeSection);
  }
}

void ReadEditDirections() {
  int count[2] = {0, 0};
  for (int read = 0; read < kDirectionLines; ++read) {
    const char* line = ParameterGet(kDirectionSection, ParameterBuffer);
    if (line == nullptr) break;
    int list = std::strncmp(line, "PrePositive", 11) == 0    ? kPrePositive
               : std::strncmp(line, "PostPositive", 12) == 0 ? kPostPositive
                                                             : -1;
    const char* value = SplitFileBaseName(line);
    if (value == nullptr || list < 0) Quit(3, kDirectionSection);
    char* key = EditDirectionTable[count[list]++][list];
    std::strcpy(key, value);
    std::strcat(key, ".");
  }
  for (int list = 0; list < 2; ++list) {
    if (count[list] < kEditDirectionEntries) EditDirectionTable[count[list]][list][0] = '\0';
  }
}

bool HasEditDirections() {
  return EditDirectionTable[0][kPrePositive][0] != '\0' || EditDirectionTable[0][kPostPositive][0] != '\0';
}

void DeleteWorkFiles() {
  DosDeleteFile(WorkFile1Name);
  DosDeleteFile(WorkFile2Name);
}
}  // namespace

bool BuildDeviceDriverLine(int TableIndex, char* Line, size_t LineSize) {
  size_t head = static_cast<size_t>(DeviceDriverTable[TableIndex][0]);
  const char* separator = EndsWithBackslash(InstallToPath) ? "" : "\\";
  size_t length = head + std::strlen(InstallToPath) + std::strlen(separator) +
                  std::strlen(DeviceDriverFileName[TableIndex]) + std::strlen(OptionList[TableIndex]);
  if (length > kSystemLineLength || length >= LineSize) return false;
  std::memcpy(Line, DeviceDriverProttype[TableIndex], head);
  Line[head] = '\0';
  std::strcat(Line, InstallToPath);
  std::strcat(Line, separator);
  std::strcat(Line, DeviceDriverFileName[TableIndex]);
  std::strcat(Line, OptionList[TableIndex]);
  return true;
}

void SysFileUpdate() {
  ReadSuffix();
  CheckDriverLines();
  CheckSaveNames(kConfigSys);
  // The AUTOEXEC.BAT commands and names are looked at now, so that nothing is written when
  // one is refused; the later walk of each section starts again from its first line.
  bool autoexec = CheckAutoexecCommands();
  if (autoexec) CheckSaveNames(kAutoexecBat);

  DosStream* config = SysFileUpdateOpen(kConfigSys);
  ConfigSysCreat(config);
  SystemFileUpdate = GetYesNo(0, "ConfigUpdateConfirm", nullptr, MsgImage{}, MsgImage{});
  SysFileUpdateClose(config);
  if (autoexec) {
    DosStream* batch = SysFileUpdateOpen(kAutoexecBat);
    AutoexecBatCreat(batch);
    SysFileUpdateClose(batch);
  }
  DosConsoleWrite("\n", 1);
}

DosStream* SysFileUpdateOpen(const char* FileName) {
  if (std::strcmp(FileName, kConfigSys) == 0) ReadEditDirections();
  FormFileNames(FileName);
  uint16_t error = kDosOk;
  DosStream* stream = DosStreamOpen(SystemFileName, "r", &error);
  // Only a file that is not there is created: creating over one that merely cannot be
  // opened would empty it.
  if (stream == nullptr && error == kDosFileNotFound) stream = DosStreamOpen(SystemFileName, "w+");
  if (stream == nullptr) Quit(4, SystemFileName);
  BeginPassChain(stream);
  return stream;
}

void SysFileUpdateClose(DosStream* SystemFilePointer) {
  if (!EditChain.systemFileClosed) DosStreamClose(SystemFilePointer);
  EditChain.systemFileClosed = true;
  if (SystemFileUpdate == 1) {
    if (FFCopy(BackUpSystemFileName, SystemFileName) != kFFCopyDone) Quit(5, BackUpSystemFileName);
    uint16_t result = FFCopy(SystemFileName, WorkFile1Name);
    if (result != kFFCopyDone) {
      // A copy that got as far as the system file may have left it cut: the backup, just
      // made, goes back onto it before the run ends.
      if (result != kFFCopySourceOpenError && result != kFFCopyCreateError) FFCopy(SystemFileName, BackUpSystemFileName);
      Quit(5, SystemFileName);
    }
    MessageDisplay("UpdateGuide", "BackUp", TextImage(SystemFileName), TextImage(BackUpSystemFileName));
  } else {
    if (FFCopy(ExampleSystemFileName, WorkFile1Name) != kFFCopyDone) Quit(5, ExampleSystemFileName);
    MessageDisplay("UpdateGuide", "Sample", TextImage(SystemFileName), TextImage(ExampleSystemFileName));
  }
  DeleteWorkFiles();
}

void ConfigSysCreat(DosStream* SystemFilePointer) {
  if (HasEditDirections()) {
    FileUpdateByDirection(SystemFilePointer, GetInsertPostion(SystemFilePointer));
    return;
  }
  for (int i = 0; i < DriverCount(); ++i) {
    char line[kLineBufferSize];
    if (!BuildDeviceDriverLine(i, line, sizeof line)) Quit(3, kPrototypeSection);
    DosStream* source = nullptr;
    const char* sourceName = nullptr;
    PassOutput out;
    OpenPass(&source, &sourceName, &out);
    FileUpdate(out.stream, out.name, source, sourceName, DeviceDriverFileName[i], line, kUpdateReplace, kInsertLast,
               kConfigSysFile);
    ClosePass(source, &out);
  }
  FinishPassChain();
}

int32_t GetInsertPostion(DosStream* ConfigSysPointer) {
  ScanKeys keys;
  uint32_t preMask = 0;
  uint32_t postMask = 0;
  for (int list = kPrePositive; list <= kPostPositive; ++list) {
    for (int i = 0; i < kEditDirectionEntries && EditDirectionTable[i][list][0] != '\0'; ++i) {
      (list == kPrePositive ? preMask : postMask) |= 1u << keys.count;
      keys.key[keys.count++] = EditDirectionTable[i][list];
    }
  }
  int32_t PrePosition = -1;
  int32_t PostPosition = -1;
  int32_t lineNumber = 0;
  LineScan scan;
  while (ScanLine(ConfigSysPointer, SystemFileName, keys, kConfigSysFile, &scan)) {
    ++lineNumber;
    if (scan.remLine) continue;
    if ((scan.matched & preMask) != 0) PrePosition = lineNumber;
    if ((scan.matched & postMask) != 0 && PostPosition < 0) PostPosition = lineNumber - 1;
  }
  if (DosStreamSeek(ConfigSysPointer, 0, 0) != 0) Quit(4, SystemFileName);
  if (PrePosition >= 0) return PrePosition;
  return PostPosition >= 0 ? PostPosition : kAfterLastLine;
}

void FileUpdateByDirection(DosStream* ConfigSysPointer, int32_t InsertPosition) {
  PassOutput out;
  out.name = WorkFile1Name;
  out.stream = DosStreamOpen(WorkFile1Name, "w");
  if (out.stream == nullptr) Quit(7, nullptr);
  ScanKeys keys;
  for (int i = 0; i < DriverCount(); ++i) keys.key[keys.count++] = DeviceDriverFileName[i];

  if (InsertPosition == 0) WriteDeviceDriverImage(&out);
  bool inNamedBlock = false;           // the lines read so far end inside a block other than [COMMON]
  char blockHeader[kLineBufferSize] = {};
  bool reopenBlock = false;            // the driver lines interrupted that block
  int32_t lineNumber = 0;
  LineScan scan;
  while (ScanLine(ConfigSysPointer, SystemFileName, keys, kConfigSysFile, &scan)) {
    ++lineNumber;
    if (scan.header) {
      inNamedBlock = !scan.commonHeader;
      std::strcpy(blockHeader, scan.headerText);
      reopenBlock = false;
    }
    if (scan.matched == 0 || scan.remLine) {
      if (reopenBlock) WriteNewLine(&out, blockHeader);
      reopenBlock = false;
      CopyScannedLine(ConfigSysPointer, SystemFileName, scan, "", &out);
    }
    if (lineNumber == InsertPosition) {
      if (inNamedBlock) WriteNewLine(&out, "[COMMON]");
      WriteDeviceDriverImage(&out);
      reopenBlock = inNamedBlock;
    }
  }
  if (InsertPosition == kAfterLastLine) {
    if (inNamedBlock) WriteNewLine(&out, "[COMMON]");
    WriteDeviceDriverImage(&out);
  }
  if (DosStreamClose(out.stream) != 0) Quit(5, WorkFile1Name);
}

void WriteDeviceDriverImage(PassOutput* out) {
  for (int i = 0; i < DriverCount(); ++i) {
    char line[kLineBufferSize];
    if (!BuildDeviceDriverLine(i, line, sizeof line)) Quit(3, kPrototypeSection);
    WriteNewLine(out, line);
  }
}
