// The installer's main sequence.
#include "installer/src/zepset/zepset_main.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "installer/src/lib/answers.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/lib/texttype.h"
#include "installer/src/zepset/check_dos_version.h"
#include "installer/src/zepset/commit_record.h"
#include "installer/src/zepset/config_sys.h"
#include "installer/src/zepset/dos_runtime.h"
#include "installer/src/zepset/file_transfer.h"
#include "installer/src/zepset/install_path.h"
#include "installer/src/zepset/install_summary.h"
#include "installer/src/zepset/option_editor.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drive_letter.h"
#include "pc/dos/drives.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kReadMeSection = "ReadMeFileName";
constexpr const char* kPathInputSection = "PathInputForAutoexec";

// ExcutePath: the program's directory, the root written with its backslash. Returns the
// count of characters taken, 3 for a root.
size_t SetExcutePath(const char* program) {
  const char* lastBackslash = std::strrchr(program, '\\');
  size_t StringSize = lastBackslash != nullptr ? static_cast<size_t>(lastBackslash - program) : 0;
  if (StringSize == 2) StringSize = 3;
  if (StringSize > kPathBufferSize - 1) StringSize = kPathBufferSize - 1;
  std::memcpy(ExcutePath, program, StringSize);
  ExcutePath[StringSize] = '\0';
  return StringSize;
}

void SetReadMeFileFullName(size_t StringSize) {
  const char* line = ParameterGet(kReadMeSection, ParameterBuffer);
  if (line == nullptr) Quit(1, kReadMeSection);
  const char* separator = StringSize == 3 ? "" : "\\";
  // The directory and the line together must fit the 577 characters of the name; a name
  // that does not is refused as a malformed read-me line rather than cut.
  if (std::strlen(ExcutePath) + std::strlen(separator) + std::strlen(line) > kPathBufferSize - 1) {
    Quit(3, kReadMeSection);
  }
  std::strcpy(ReadMeFileFullName, ExcutePath);
  std::strcat(ReadMeFileFullName, separator);
  std::strcat(ReadMeFileFullName, line);
}

// Quit code 99 shows nothing, for there is no message file to take a text from; the user
// learns on standard error which file was looked for.
void ReportNoMessageFile(const char* program) {
  if (MessageFileName()[0] == '\0') {
    DosHostNote((std::string("zepset: no usable message file: the name made from ") + program +
                 " is longer than 79 characters")
                    .c_str());
    return;
  }
  std::string note = std::string("zepset: no usable message file ") + MessageFileName();
  DosResolvedPath resolved;
  if (DosResolvePath(MessageFileName(), true, &resolved) == kDosOk) note += " (" + resolved.host + ")";
  note += ": missing, unreadable, or more than 100 sections";
  DosHostNote(note.c_str());
}

void ReadPathInputFiles() {
  int i = 0;
  while (const char* line = ParameterGet(kPathInputSection, ParameterBuffer)) {
    if (std::strncmp(line, "ApplyExeFile", 12) != 0) continue;
    char* AutoexecFile = SplitRValue(kSplitValueOnly, 0, line);
    if (AutoexecFile == nullptr) Quit(3, kPathInputSection);
    // 19 programs and the empty entry that ends the list: a 20th is refused rather than
    // stored past the table.
    if (i == kPathInputFileEntries - 1) Quit(3, kPathInputSection);
    std::strcpy(PathInputFiles[i++], ConvertUpper(AutoexecFile));
  }
  PathInputFiles[i][0] = '\0';
}
}  // namespace

int ZepsetMain(int ArgC, char** ArgV) {
  (void)ArgC;
  const char* program = ArgV[0];
  int16_t ProgramContinue = 1;
  int status = kExitInstalled;  // of the last installation pass: what a script learns
  int passes = 0;
  if (MessageFileOpen(program) != 0) {
    ReportNoMessageFile(program);
    Quit(kQuitNoMessageFile, nullptr);
  }
  OriginalDrive = static_cast<int16_t>(GetCurrentDriveNumber());
  char letter = static_cast<char>(program[0] >= 'a' && program[0] <= 'z' ? program[0] - 'a' + 'A' : program[0]);
  ExcuteDrive = static_cast<int16_t>(DriveNumber(letter));
  if (!GetCurrentPath(OriginalPath, sizeof OriginalPath)) Quit(9, nullptr);
  size_t StringSize = SetExcutePath(program);
  SetReadMeFileFullName(StringSize);
  for (char* option : OptionList) option[0] = '\0';
  ReadPathInputFiles();
  MessageDisplay("StartMessage", nullptr, TextImage("Version 1.1"));
  if (!ChangeDirectory(ExcutePath) || !ChangeDrive(ExcuteDrive)) Quit(10, nullptr);

  while (ProgramContinue == 1) {
    MessageDisplay("MainMenu", nullptr);
    // Taking the defaults, the run is one installation and then the end.
    ReadAnswerLine(ParameterBuffer, sizeof ParameterBuffer, passes == 0 ? "2" : "3");
    switch (ParameterBuffer[0]) {
      case '1':
        ReadMeType();
        break;
      case '2':
        status = InstExcute();
        ++passes;
        break;
      case '3':
        DosConsoleWrite("\r", 1);
        ProgramContinue = 0;
        break;
      default:
        AnswerRefused();
        break;
    }
  }

  if (!ChangeDirectory(OriginalPath) || !ChangeDrive(OriginalDrive)) Quit(10, nullptr);
  // Closed only now: the quit of a failed return to the start directory needs its message.
  MessageFileClose();
  return status;
}

void ReadMeType() {
  DosStream* file = DosStreamOpen(ReadMeFileFullName, "r");
  if (file == nullptr) {
    MessageDisplay("ErrorMessage", "ReadMeNotFound", TextImage(ReadMeFileFullName));
    return;
  }
  TextType(file, "ErrorMessage", "FileReadError", ReadMeFileFullName);
  DosConsoleWrite("\n", 1);
  DosStreamClose(file);
}

int InstExcute() {
  BeginInstallSummary();
  if (CheckDOSVer() == 0) return kExitNotInstalled;
  GetInstallPathName();
  GetSystemDrive();
  // A commit of the system files that an earlier run was cut in is settled before this run
  // reads them.
  SettleEarlierCommit();
  if (CheckAlreadyInstalled() != 0) return kExitNotInstalled;
  for (int16_t TableIndex = 0; TableIndex < kPrototypeEntries && DeviceDriverProttype[TableIndex][0] != '\0';
       ++TableIndex) {
    GetOptionList(TableIndex);
  }
  // What the system files need is looked at before the first file is copied.
  SysFileUpdateCheck();
  if (FileTransfer() != 0) return kExitInstallFailed;
  SysFileUpdate();
  if (DryRun) {
    // The end message would say the installation is complete.
    MessageDisplayOr("\nThis was a dry run: nothing has been copied, created or changed.\n", "DryRun", "End");
    return kExitInstalled;
  }
  ShowInstallSummary();
  MessageDisplay("EndMessage", nullptr);
  return kExitInstalled;
}
