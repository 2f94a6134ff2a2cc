// The file transfer.
#include "installer/src/zepset/file_transfer.h"

#include <cstring>

#include "installer/src/lib/ffcopy.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/zepset/dos_runtime.h"
#include "installer/src/zepset/install_summary.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/drives.h"
#include "pc/dos/files.h"

namespace {
void LineEnd() { DosConsoleWrite("\n", 1); }

// The progress line stands on a screen while a file is copied and is wiped afterwards. Output
// that goes to a file or pipe gets no such line: there it would stay, with the blanks and
// carriage returns of its wiping, so each file is written once, when it is copied or fails.
bool ProgressLineShown() { return DosConsoleOutputIsDevice(); }

void WipeProgressLine() {
  if (!ProgressLineShown()) return;
  char wipe[82];
  wipe[0] = '\r';
  std::memset(wipe + 1, ' ', 79);
  wipe[80] = '\r';
  DosConsoleWrite(wipe, 81);
}

// Copies every line of `section`; false at the first failure. *yielded tells whether the
// section had a line.
bool CopyListed(const char* section, bool* yielded) {
  *yielded = false;
  while (const char* line = ParameterGet(section, ParameterBuffer)) {
    *yielded = true;
    FileNameEdit(line);
    if (OneFileCopy() != 0) return false;
  }
  return true;
}

bool FileExists(const char* name) {
  uint16_t handle = 0;
  if (DosOpenFile(name, kDosOpenRead, &handle) != kDosOk) return false;
  DosCloseFile(handle);
  return true;
}

void ShowCopyError() {
  WipeProgressLine();
  MessageDisplay("CopyError", nullptr, TextImage(InstallFromName), TextImage(InstallToName));
  LineEnd();
}

// What making the installation directory would answer, for a dry run, which makes none: access
// denied for any entry already there (a file too, as DOS answers), path not found without
// its parent.
uint16_t WouldMakeDirectory(const char* path) {
  DosResolvedPath resolved;
  uint16_t status = DosResolvePath(path, true, &resolved);
  if (status != kDosOk) return status;
  return resolved.exists ? static_cast<uint16_t>(kDosAccessDenied) : static_cast<uint16_t>(kDosOk);
}

// A dry run's copy: the source must be there to be read, and the destination's directory a
// directory (or one the run would make); the copy is only told. A file in the directory's
// place fails the copy, as it fails the real one.
int16_t TellOneFileCopy() {
  DosResolvedPath directory;
  bool noDirectory = DosResolvePath(InstallToPath, true, &directory) == kDosOk && directory.exists &&
                     !directory.isDirectory;
  if (!FileExists(InstallFromName) || noDirectory) {
    ShowCopyError();
    return 1;
  }
  MessageDisplayOr("Would copy %s to %s\n", "DryRun", "Copy", TextImage(InstallFromName), TextImage(InstallToName));
  return 0;
}
}  // namespace

int16_t FileTransfer() {
  LineEnd();
  if (SamePlace(InstallToPath, ExcutePath)) {
    MessageDisplay("CopySkip", nullptr);
    LineEnd();
    LastInstall.copySkipped = true;
    return 0;
  }
  // Access denied is how DOS reports a directory that is already there.
  // A dry run makes no directory: it looks whether one could be made.
  uint16_t made = DryRun ? WouldMakeDirectory(InstallToPath) : DosMakeDirectory(InstallToPath);
  if (made != kDosOk && made != kDosAccessDenied) {
    MessageDisplay("ErrorMessage", "MakeDirectoryError");
    LineEnd();
    return 1;
  }
  bool othersListed = false;
  if (!CopyListed("OtherTransferFiles", &othersListed)) return 1;
  if (othersListed) {
    for (int i = 0; i < kPrototypeEntries && DeviceDriverFileName[i][0] != '\0'; ++i) {
      FileNameEdit(DeviceDriverFileName[i]);
      if (OneFileCopy() != 0) return 1;
    }
  }
  bool listed = false;
  if (!CopyListed("TransferFiles", &listed)) return 1;
  LineEnd();
  return 0;
}

void FileNameEdit(const char* FileName) {
  // A list line holds at most 255 characters and the install path as many, so both names fit.
  std::strcpy(InstallFromName, FileName);
  const char* base = FileName;
  // "\" and "/" separate alike, as everywhere in a DOS path; a drive prefix without a
  // separator after it stays in the base name.
  for (const char* p = FileName; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  std::strcpy(InstallToName, InstallToPath);
  size_t length = std::strlen(InstallToName);
  if (length == 0 || InstallToName[length - 1] != '\\') std::strcat(InstallToName, "\\");
  std::strcat(InstallToName, base);
}

int16_t OneFileCopy() {
  if (DryRun) return TellOneFileCopy();
  if (ProgressLineShown()) MessageDisplay("CopyStart", nullptr, TextImage(InstallFromName), TextImage(InstallToName));
  uint16_t OldAttributes = 0;
  bool madeWritable = false;
  if (FileExists(InstallToName)) {
    if (DosGetAttributes(InstallToName, &OldAttributes) != kDosOk) {
      ShowCopyError();
      return 1;
    }
    if (OldAttributes & kDosAttributeReadOnly) {
      if (DosSetAttributes(InstallToName, 0) != kDosOk) {
        ShowCopyError();
        return 1;
      }
      madeWritable = true;
    }
  }
  uint16_t result = FFCopy(InstallToName, InstallFromName);
  if (result == kFFCopyDone) {
    WipeProgressLine();
    MessageDisplay("CopyEnd", nullptr, TextImage(InstallFromName), TextImage(InstallToName));
    NoteFileCopied(std::strrchr(InstallToName, '\\') + 1);
    return 0;
  }
  // A failed copy leaves the old file whole; it gets back the attributes it had.
  if (madeWritable) DosSetAttributes(InstallToName, OldAttributes & ~kDosAttributeDirectory);
  if (result == kFFCopyNoMemory) {
    MessageDisplay("ErrorMessage", "MemoryError");
    LineEnd();
    return 1;
  }
  ShowCopyError();
  return 1;
}
