// The CONFIG.SYS update, and the update of both system files from the check to the commit
// (system_commit.h).
#include "installer/src/zepset/config_sys.h"

#include <cstring>
#include <string>

#include "installer/src/lib/getyn.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/autoexec_bat.h"
#include "installer/src/zepset/file_update.h"
#include "installer/src/zepset/system_commit.h"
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

// Installed into the root of the system drive, the example would take the backup's name and
// write a new text over the old one an earlier installation kept there. It takes the
// backup's name with a "$" for the suffix's last character instead (CONFIG.ZE$ beside
// CONFIG.ZEP), which the guide line and the summary name; a suffix that already ends in "$"
// gives "$$$".
void AvoidBackUpName() {
  if (!SameFile(ExampleSystemFileName, BackUpSystemFileName)) return;
  size_t length = std::strlen(ExampleSystemFileName);
  size_t suffix = std::strlen(BackUpFileExtName);
  if (suffix == 0 || ExampleSystemFileName[length - 1] == '$') {
    std::strcpy(std::strrchr(ExampleSystemFileName, '.') + 1, "$$$");
  } else {
    ExampleSystemFileName[length - 1] = '$';
  }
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
  AvoidBackUpName();
  std::strcpy(WorkFile1Name, WorkFileDrive());
  std::strcat(WorkFile1Name, "\\$ZP_T1$$.$$$");
  std::strcpy(WorkFile2Name, WorkFileDrive());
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

bool SystemFileExisted = false;  // of the system file SysFileUpdateOpen opened last

// The lines of the package's drivers that an edit by direction took out, so that the new
// lines keep the user's keyword (DEVICEHIGH and its options).
LineScan OldDriverLine[kPrototypeEntries];
bool HaveOldDriverLine[kPrototypeEntries];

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

bool SysFileUpdateCheck() {
  // The question that decides the system files must have its text, and a failure must have
  // its own words: a message file cut before them is refused before anything is written.
  for (const char* section : {"ConfigUpdateConfirm", "ErrorMessage"}) {
    if (ParameterGet(section, ParameterBuffer) == nullptr) Quit(3, section);
  }
  ReadSuffix();
  CheckDriverLines();
  ReadEditDirections();
  CheckSaveNames(kConfigSys);
  // The AUTOEXEC.BAT commands and names are looked at now, so that nothing is written when
  // one is refused; the later walk of each section starts again from its first line.
  bool autoexec = CheckAutoexecCommands();
  if (autoexec) CheckSaveNames(kAutoexecBat);
  CheckSystemFileReadable(kConfigSys);
  if (autoexec) CheckSystemFileReadable(kAutoexecBat);
  return autoexec;
}

void SysFileUpdate() {
  bool autoexec = SysFileUpdateCheck();
  ForgetPendingFiles();
  DiscardLeftWorkFiles();

  // Both new texts are made first (AUTOEXEC.BAT's may ask for a program's directory), so
  // that the question comes after a preview of every change it decides.
  DosStream* config = SysFileUpdateOpen(kConfigSys);
  ConfigSysCreat(config);
  SysFileUpdateClose(config);
  if (autoexec) {
    DosStream* batch = SysFileUpdateOpen(kAutoexecBat);
    AutoexecBatCreat(batch);
    SysFileUpdateClose(batch);
  }
  PreviewSystemFiles();
  if (NothingChanges()) {
    // Taken as a yes, so that each file is told (and noted for the summary) as already up to
    // date, its backup left alone, rather than as an example written beside the package.
    MessageDisplayOr("\nThe installation changes nothing in the system files: there is nothing to update.\n",
                     "UpdatePreview", "NothingChanges");
    SystemFileUpdate = 1;
  } else {
    SystemFileUpdate = GetYesNo(0, "ConfigUpdateConfirm", nullptr, MsgImage{}, MsgImage{});
  }
  CommitSystemFiles();
  DosConsoleWrite("\n", 1);
}

DosStream* SysFileUpdateOpen(const char* FileName) {
  if (std::strcmp(FileName, kConfigSys) == 0) ReadEditDirections();
  FormFileNames(FileName);
  uint16_t error = kDosOk;
  TakeSystemFilePrint(SystemFileName);
  DosStream* stream = DosStreamOpen(SystemFileName, "r", &error);
  SystemFileExisted = stream != nullptr;
  // A file that is not there is read as an empty text and created only when the new text
  // takes its place; one that merely cannot be opened is never created over.
  if (stream == nullptr && error == kDosFileNotFound) {
    stream = OpenEmptyText();
    if (stream == nullptr) Quit(7, nullptr);
  }
  if (stream == nullptr) Quit(4, SystemFileName);
  BeginPassChain(stream);
  return stream;
}

void SysFileUpdateClose(DosStream* SystemFilePointer) {
  if (!EditChain.systemFileClosed) DosStreamClose(SystemFilePointer);
  EditChain.systemFileClosed = true;
  KeepNewText(SystemFileExisted);
}

void ConfigSysCreat(DosStream* SystemFilePointer) {
  (void)SystemFilePointer;  // the chain begun by SysFileUpdateOpen reads it first
  if (HasEditDirections()) {
    RemovePackageLines();
    DosStream* source = nullptr;
    const char* sourceName = nullptr;
    PassOutput out;
    OpenPass(&source, &sourceName, &out);
    FileUpdateByDirection(source, GetInsertPostion(source), &out);
    ClosePass(source, &out);
    FinishPassChain();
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

void RemovePackageLines() {
  DosStream* source = nullptr;
  const char* sourceName = nullptr;
  PassOutput out;
  OpenPass(&source, &sourceName, &out);
  ScanKeys keys;
  for (int i = 0; i < DriverCount(); ++i) {
    keys.key[keys.count++] = DeviceDriverFileName[i];
    HaveOldDriverLine[i] = false;
  }
  // A block header waits until its block shows a line that stays: a [COMMON] block that held
  // only the package's lines and interrupted a named block is one that an earlier
  // installation made, and goes with them, as does the header it wrote after them to go on
  // with the block it interrupted. Outside a named block the installer writes no [COMMON]:
  // one there is the user's.
  LineScan header;
  bool headerWaits = false;
  bool headerLostLines = false;
  char blockHeader[kLineBufferSize] = {};  // the header of the block the output is in
  bool inNamedBlock = false;               // that block is not [COMMON]
  auto flushHeader = [&](bool ownBlockEnds) -> bool {
    if (!headerWaits) return false;
    headerWaits = false;
    if (ownBlockEnds && headerLostLines && inNamedBlock && LineIs(header, "[COMMON]")) return true;
    // The header is read again from where it stood; reading goes on after the line in hand,
    // not over the dropped lines between the two.
    int32_t resume = DosStreamTell(source);
    CopyScannedLine(source, sourceName, header, "", &out);
    if (DosStreamSeek(source, resume, 0) != 0) Quit(4, sourceName);
    std::strcpy(blockHeader, header.headerText);
    inNamedBlock = !header.commonHeader;
    return false;
  };
  LineScan scan;
  while (ScanLine(source, sourceName, keys, kConfigSysFile, &scan)) {
    if (scan.header) {
      bool dropped = flushHeader(true);
      if (dropped && blockHeader[0] != '\0' && LineIs(scan, blockHeader)) continue;
      header = scan;
      headerWaits = true;
      headerLostLines = false;
      continue;
    }
    if (scan.matched != 0 && !scan.remLine) {
      int driver = __builtin_ctz(scan.matched);
      if (!HaveOldDriverLine[driver]) {
        OldDriverLine[driver] = scan;
        HaveOldDriverLine[driver] = true;
      }
      headerLostLines = headerLostLines || headerWaits;
      continue;
    }
    flushHeader(false);
    CopyScannedLine(source, sourceName, scan, "", &out);
  }
  flushHeader(true);
  ClosePass(source, &out);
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
  while (ScanLine(ConfigSysPointer, EditChain.readName, keys, kConfigSysFile, &scan)) {
    ++lineNumber;
    if (scan.remLine) continue;
    if ((scan.matched & preMask) != 0) PrePosition = lineNumber;
    if ((scan.matched & postMask) != 0 && PostPosition < 0) PostPosition = lineNumber - 1;
  }
  if (DosStreamSeek(ConfigSysPointer, 0, 0) != 0) Quit(4, EditChain.readName);
  if (PrePosition >= 0) return PrePosition;
  return PostPosition >= 0 ? PostPosition : kAfterLastLine;
}

void FileUpdateByDirection(DosStream* ConfigSysPointer, int32_t InsertPosition, PassOutput* out) {
  const char* sourceName = EditChain.readName;
  if (InsertPosition == 0) WriteDeviceDriverImage(out);
  bool inNamedBlock = false;           // the lines read so far end inside a block other than [COMMON]
  char blockHeader[kLineBufferSize] = {};
  bool reopenBlock = false;            // the driver lines interrupted that block
  int32_t lineNumber = 0;
  LineScan scan;
  while (ScanLine(ConfigSysPointer, sourceName, ScanKeys{}, kConfigSysFile, &scan)) {
    ++lineNumber;
    if (scan.header) {
      // A header of the interrupted block's own name still gets the one that takes the block
      // up again: a further run takes that one for the installer's and keeps the user's.
      reopenBlock = reopenBlock && LineIs(scan, blockHeader);
      inNamedBlock = !scan.commonHeader;
      std::strcpy(blockHeader, scan.headerText);
    }
    if (reopenBlock) WriteNewLine(out, blockHeader);
    reopenBlock = false;
    CopyScannedLine(ConfigSysPointer, sourceName, scan, "", out);
    if (lineNumber == InsertPosition) {
      if (inNamedBlock) WriteNewLine(out, "[COMMON]");
      WriteDeviceDriverImage(out);
      reopenBlock = inNamedBlock;
    }
  }
  if (InsertPosition == kAfterLastLine) {
    if (inNamedBlock) WriteNewLine(out, "[COMMON]");
    WriteDeviceDriverImage(out);
  }
}

void WriteDeviceDriverImage(PassOutput* out) {
  for (int i = 0; i < DriverCount(); ++i) {
    char line[kLineBufferSize];
    if (!BuildDeviceDriverLine(i, line, sizeof line)) Quit(3, kPrototypeSection);
    char inPlace[kLineBufferSize];
    if (HaveOldDriverLine[i]) {
      LineInPlaceOf(OldDriverLine[i], line, kConfigSysFile, inPlace);
    } else {
      std::strcpy(inPlace, line);
    }
    WriteNewLine(out, inPlace);
  }
}
