// The commands of AUTOEXEC.BAT and their directories.
#include "installer/src/zepset/autoexec_bat.h"

#include <cstring>

#include "installer/src/lib/answers.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/zepset/system_lines.h"
#include "installer/src/zepset/file_update.h"
#include "installer/src/zepset/string_helpers.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"

namespace {
constexpr const char* kPathInputSection = "PathInputForAutoexec";

bool ListedForPathInput(const char* ExeFile) {
  for (int i = 0; i < kPathInputFileEntries && PathInputFiles[i][0] != '\0'; ++i) {
    if (std::strcmp(PathInputFiles[i], ExeFile) == 0) return true;
  }
  return false;
}

bool EndsWithBackslash(const char* path) {
  size_t length = std::strlen(path);
  return length > 0 && path[length - 1] == '\\';
}

// The command with `directory` in front fits the line it is built in.
bool FitsLine(const char* directory, const char* String) {
  size_t length = std::strlen(directory) + (EndsWithBackslash(directory) ? 0 : 1) + std::strlen(String);
  return length <= kSystemLineLength;
}

// A typed directory goes in front of a command in a batch file.
bool TypedDirectoryIsPath(const char* directory) {
  return PathCheck(directory) == 1 && PathFitsCommandLine(directory);
}

// Asks for the directory of `ExeFile` until an answer is taken; empty takes InstallToPath.
void AskDirectory(const char* ExeFile, const char* String, char* KeyBuffer) {
  for (;;) {
    MessageDisplay(kPathInputSection, "InputPrompt", TextImage(ExeFile), TextImage(InstallToPath));
    size_t typed = ReadAnswerLine(KeyBuffer, kLineBufferSize, "");
    if (typed < kLineBufferSize) {
      size_t length = std::strlen(KeyBuffer);
      while (length > 0 && (KeyBuffer[length - 1] == ' ' || KeyBuffer[length - 1] == '\t')) KeyBuffer[--length] = '\0';
      if (length == 0) std::strcpy(KeyBuffer, InstallToPath);
      if ((length == 0 || TypedDirectoryIsPath(KeyBuffer)) && FitsLine(KeyBuffer, String)) return;
    }
    AnswerRefused();
  }
}

// True when `SectionName` has a command; refuses the commands that cannot be applied.
bool CheckCommands(const char* SectionName) {
  bool any = false;
  while (ParameterGet(SectionName, ParameterBuffer) != nullptr) {
    any = true;
    char ExeFile[kDriverFileNameSize];
    GetExeFileBaseName(ParameterBuffer, ExeFile);
    // An empty name would stand in every line.
    if (ExeFile[0] == '\0') Quit(3, SectionName);
    if (!ListedForPathInput(ExeFile) && !FitsLine(InstallToPath, ParameterBuffer)) Quit(3, SectionName);
  }
  return any;
}

// One pass of the chain for each command of `SectionName`.
void ApplyCommands(const char* SectionName, UpdateType Type) {
  while (ParameterGet(SectionName, ParameterBuffer) != nullptr) {
    char ExeFile[kDriverFileNameSize];
    GetExeFileBaseName(ParameterBuffer, ExeFile);
    if (ExeFile[0] == '\0') Quit(3, SectionName);
    AutoexecPathEdit(ParameterBuffer, ExeFile, SectionName);
    DosStream* source = nullptr;
    const char* sourceName = nullptr;
    PassOutput out;
    OpenPass(&source, &sourceName, &out);
    FileUpdate(out.stream, out.name, source, sourceName, ExeFile, ParameterBuffer, Type, kInsertFirst,
               kAutoexecBatFile);
    ClosePass(source, &out);
  }
}
}  // namespace

bool CheckAutoexecCommands() {
  bool replace = CheckCommands("ReplaceAutoexec");
  bool remark = CheckCommands("RemarkAutoexec");
  return replace || remark;
}

void AutoexecBatCreat(DosStream* SystemFilePointer) {
  (void)SystemFilePointer;  // the chain begun by SysFileUpdateOpen reads it first
  ApplyCommands("ReplaceAutoexec", kUpdateReplace);
  ApplyCommands("RemarkAutoexec", kUpdateRemark);
  FinishPassChain();
}

void GetExeFileBaseName(const char* String, char* ExeFileName) {
  size_t end = std::strcspn(String, " \t.");
  size_t start = 0;
  for (size_t i = 0; i < end; ++i) {
    if (String[i] == ':' || String[i] == '\\') start = i + 1;
  }
  std::memcpy(ExeFileName, String + start, end - start);
  ExeFileName[end - start] = '\0';
  ConvertUpper(ExeFileName);
}

void AutoexecPathEdit(char* String, const char* ExeFile, const char* SectionName) {
  char KeyBuffer[kLineBufferSize];
  const char* directory = InstallToPath;
  if (ListedForPathInput(ExeFile)) {
    AskDirectory(ExeFile, String, KeyBuffer);
    directory = KeyBuffer;
  } else if (!FitsLine(directory, String)) {
    Quit(3, SectionName);
  }
  char WorkBuffer[kLineBufferSize];
  std::strcpy(WorkBuffer, directory);
  if (!EndsWithBackslash(directory)) std::strcat(WorkBuffer, "\\");
  std::strcat(WorkBuffer, String);
  std::strcpy(String, WorkBuffer);
}
