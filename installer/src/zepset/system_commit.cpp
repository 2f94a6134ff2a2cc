// The commit of both system files: their new texts kept apart until the one answer, then put
// in place together by renames under a commit record, or written as examples beside the
// package; and the work files of the update, removed whatever way the run ends.
#include "installer/src/zepset/system_commit.h"

#include <cstring>
#include <string>

#include "installer/src/lib/ffcopy.h"
#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "installer/src/lib/texttype.h"
#include "installer/src/zepset/commit_record.h"
#include "installer/src/zepset/install_summary.h"
#include "installer/src/zepset/system_lines.h"
#include "installer/src/zepset/update_preview.h"
#include "installer/src/zepset/zepset_state.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kAutoexecBat = "\\AUTOEXEC.BAT";

// Beside the two work files of the pass chain, the root of the system drive holds while
// the system files are updated: the finished new text of each file (kept apart, for both are
// made before either is replaced), an empty text standing in for a system file that is not
// there, and each earlier backup, moved aside until its file is replaced.
constexpr int kSystemFiles = 2;  // CONFIG.SYS, AUTOEXEC.BAT
constexpr const char* kNewTextNames[kSystemFiles] = {"\\$ZP_N1$$.$$$", "\\$ZP_N2$$.$$$"};
constexpr const char* kAsideNames[kSystemFiles] = {"\\$ZP_B1$$.$$$", "\\$ZP_B2$$.$$$"};
constexpr const char* kEmptyTextName = "\\$ZP_T0$$.$$$";

// What a system file held when its new text was made from it: looked at again just before
// the commit, so that an edit made meanwhile (while the question waited) is never dropped.
struct TextPrint {
  bool present = false;
  uint32_t length = 0;
  uint64_t hash = 0;  // FNV-1a of the bytes
};

TextPrint PrintOf(const char* name) {
  TextPrint print;
  uint16_t handle = 0;
  if (DosOpenFile(name, kDosOpenRead, &handle) != kDosOk) return print;
  print.present = true;
  print.hash = 0xcbf29ce484222325ULL;
  static uint8_t buffer[4096];
  for (;;) {
    uint16_t got = 0;
    if (DosReadFile(handle, buffer, sizeof buffer, &got) != kDosOk) {
      print.hash = 0;  // unreadable now: never equal to a print of bytes
      print.length = UINT32_MAX;
      break;
    }
    if (got == 0) break;
    for (uint16_t i = 0; i < got; ++i) print.hash = (print.hash ^ buffer[i]) * 0x100000001b3ULL;
    print.length += got;
  }
  DosCloseFile(handle);
  return print;
}

bool SamePrint(const TextPrint& a, const TextPrint& b) {
  return a.present == b.present && a.length == b.length && a.hash == b.hash;
}

// A system file whose new text is made and waits to be put in place.
struct PendingFile {
  bool active = false;
  bool existed = false;  // there was a system file (else it is created)
  char systemName[kPathBufferSize] = {};
  char backupName[kPathBufferSize] = {};
  char exampleName[kPathBufferSize] = {};
  char newTextName[kPathBufferSize] = {};
  char asideName[kPathBufferSize] = {};
  bool unchanged = false;  // the new text has the lines of the file as it stands, as DOS reads them
  TextPrint print;         // the file as its new text was made from it
};

PendingFile Pending[kSystemFiles];
TextPrint SystemFilePrint;  // of the system file SysFileUpdateOpen opened last

std::string OnSystemDrive(const char* name) { return std::string(InstallToDrive) + name; }
std::string OnWorkDrive(const char* name) { return std::string(WorkFileDrive()) + name; }

void Discard(const char* name) {
  uint16_t attributes = 0;
  if (DosGetAttributes(name, &attributes) != kDosOk) return;
  DosSetAttributes(name, 0);
  DosDeleteFile(name);
}

// Every work file of the update, on every path: none is left behind, but for the new texts
// a commit record names while it stands: the next run completes that commit with them.
void DeleteWorkFiles() {
  Discard(OnWorkDrive("\\$ZP_T1$$.$$$").c_str());
  Discard(OnWorkDrive("\\$ZP_T2$$.$$$").c_str());
  Discard(OnWorkDrive(kEmptyTextName).c_str());
  if (CommitRecordStands()) return;
  for (int i = 0; i < kSystemFiles; ++i) Discard(OnWorkDrive(kNewTextNames[i]).c_str());
}

bool Exists(const char* name) {
  uint16_t attributes = 0;
  return DosGetAttributes(name, &attributes) == kDosOk;
}

// A file that the update may put its text in place of: none yet, or one that is neither
// read-only nor a directory.
bool MayReplace(const char* name) {
  uint16_t attributes = 0;
  uint16_t status = DosGetAttributes(name, &attributes);
  if (status == kDosFileNotFound) return true;
  return status == kDosOk && (attributes & (kDosAttributeReadOnly | kDosAttributeDirectory)) == 0;
}

// Before anything is replaced: each system file may take its new text, and so may its
// backup name; the new text gets the system file's DOS attributes (hidden, system; archive,
// for it is new) and host permission bits.
void CheckReplaceable() {
  for (PendingFile& file : Pending) {
    if (!file.active || file.unchanged) continue;
    if (!MayReplace(file.systemName)) Quit(5, file.systemName);
    if (file.existed && !MayReplace(file.backupName)) Quit(5, file.backupName);
    if (!file.existed) continue;
    uint16_t attributes = 0;
    if (DosGetAttributes(file.systemName, &attributes) != kDosOk) Quit(4, file.systemName);
    uint16_t kept = (attributes & (kDosAttributeHidden | kDosAttributeSystem)) | kDosAttributeArchive;
    if (DosSetAttributes(file.newTextName, kept) != kDosOk ||
        DosTakeHostPermissions(file.newTextName, file.systemName) != kDosOk) {
      Quit(5, file.systemName);
    }
  }
}

// Both system files as their new texts were made from them, or the run ends before anything
// is replaced: the user or another program edited one while the question waited, and the
// new text, made from the old one, would drop that edit. Asking again is left to a new run,
// which lists the changes against the file as it stands then.
void CheckUnchangedSincePreview() {
  for (const PendingFile& file : Pending) {
    if (!file.active || SamePrint(file.print, PrintOf(file.systemName))) continue;
    MessageDisplayOr("\a\n%s was changed after its changes were listed; nothing is replaced.\n"
                     "Install again to see the changes against the file as it stands now.\n",
                     "UpdateGuide", "ChangedMeanwhile", TextImage(file.systemName));
    Quit(5, file.systemName);
  }
}

// Each new text committed to the disk before it is renamed into place.
void CommitNewTexts() {
  for (const PendingFile& file : Pending) {
    if (!file.active || file.unchanged) continue;
    uint16_t handle = 0;
    bool committed = DosOpenFile(file.newTextName, kDosOpenRead, &handle) == kDosOk;
    committed = committed && DosCommitFile(handle) == kDosOk;
    if (handle != 0) DosCloseFile(handle);
    if (!committed) Quit(5, file.newTextName);
  }
}

// Puts every new text in place by renaming, which asks the disk for no space: an earlier
// backup aside, the system file becomes its backup (its text, date, time, attributes and
// host permission bits untouched), the new text becomes the system file, the asides go. The
// plan is recorded first (commit_record.h), so that a cut anywhere is completed by the next
// run; a rename that fails puts back all before it, so both files are replaced or neither.
void ReplaceSystemFiles() {
  CheckUnchangedSincePreview();
  CheckReplaceable();
  CommitNewTexts();
  CommitPlan plan;
  for (PendingFile& file : Pending) {
    if (!file.active || file.unchanged) continue;
    if (file.existed) {
      if (Exists(file.backupName)) PlanRename(&plan, file.backupName, file.asideName);
      PlanRename(&plan, file.systemName, file.backupName);
    }
    PlanRename(&plan, file.newTextName, file.systemName);
  }
  for (PendingFile& file : Pending) {
    if (file.active && !file.unchanged && file.existed && Exists(file.backupName)) PlanDelete(&plan, file.asideName);
  }
  int failed = CarryOutCommit(plan);
  if (failed == kCommitNoRecord) Quit(5, (std::string(InstallToDrive) + kCommitRecordName).c_str());
  if (failed != kCommitDone) {
    // The system file whose rename failed: its aside, its backup or its new text.
    const CommitStep& step = plan.steps[failed];
    for (const PendingFile& file : Pending) {
      if (std::strcmp(step.from, file.backupName) == 0 || std::strcmp(step.from, file.systemName) == 0 ||
          std::strcmp(step.to, file.systemName) == 0) {
        Quit(5, file.systemName);
      }
    }
    Quit(5, step.from);
  }
  for (int i = 0; i < kSystemFiles; ++i) {
    PendingFile& file = Pending[i];
    if (!file.active) continue;
    if (file.unchanged) {
      MessageDisplay("UpdateGuide", "Unchanged", TextImage(file.systemName), TextImage(file.backupName));
      NoteSystemFile(i, kOutcomeUnchanged, file.systemName, file.backupName);
    } else if (file.existed) {
      MessageDisplay("UpdateGuide", "BackUp", TextImage(file.systemName), TextImage(file.backupName));
      NoteSystemFile(i, kOutcomeReplaced, file.systemName, file.backupName);
    } else {
      MessageDisplay("UpdateGuide", "Created", TextImage(file.systemName));
      NoteSystemFile(i, kOutcomeCreated, file.systemName, nullptr);
    }
  }
}

void WriteExampleFiles() {
  for (PendingFile& file : Pending) {
    if (file.active && FFCopy(file.exampleName, file.newTextName) != kFFCopyDone) Quit(5, file.exampleName);
  }
  for (int i = 0; i < kSystemFiles; ++i) {
    PendingFile& file = Pending[i];
    if (!file.active) continue;
    MessageDisplay("UpdateGuide", "Sample", TextImage(file.systemName), TextImage(file.exampleName));
    NoteSystemFile(i, kOutcomeExample, file.systemName, file.exampleName);
  }
}

// A dry run tells what the answer would do, and does none of it.
void TellCommit() {
  constexpr const char* kDryRun = "DryRun";
  for (PendingFile& file : Pending) {
    if (!file.active) continue;
    if (SystemFileUpdate != 1) {
      MessageDisplayOr("%s would stay unchanged; its new text would be written to %s.\n", kDryRun, "Sample",
                       TextImage(file.systemName), TextImage(file.exampleName));
    } else if (file.unchanged) {
      MessageDisplayOr("%s already holds these lines; it and %s would be left as they are.\n", kDryRun, "Unchanged",
                       TextImage(file.systemName), TextImage(file.backupName));
    } else if (file.existed) {
      MessageDisplayOr("%s would be updated; its old text would be kept in %s.\n", kDryRun, "BackUp",
                       TextImage(file.systemName), TextImage(file.backupName));
    } else {
      MessageDisplayOr("%s would be created: there is none yet.\n", kDryRun, "Created", TextImage(file.systemName));
    }
  }
}

int PendingIndex(const char* name) { return std::strstr(name, kAutoexecBat) != nullptr ? 1 : 0; }
}  // namespace

void ForgetPendingFiles() {
  for (PendingFile& file : Pending) file = PendingFile{};
}

void DiscardLeftWorkFiles() {
  // Work files an earlier run left behind are ours; any failure from here on removes them.
  // A backup moved aside is removed only here: after a failed replace it has gone back. A
  // dry run touches nothing of the system drive.
  DeleteWorkFiles();
  if (!DryRun) {
    for (const char* aside : kAsideNames) Discard(OnSystemDrive(aside).c_str());
    FFCopyRemoveLeftovers(OnSystemDrive("\\").c_str());
  }
  SetQuitCleanup(DeleteWorkFiles);
}

void TakeSystemFilePrint(const char* name) { SystemFilePrint = PrintOf(name); }

DosStream* OpenEmptyText() { return DosStreamOpen(OnWorkDrive(kEmptyTextName).c_str(), "w+"); }

void KeepNewText(bool existed) {
  PendingFile& file = Pending[PendingIndex(SystemFileName)];
  file.active = true;
  file.existed = existed;
  file.print = SystemFilePrint;
  std::strcpy(file.systemName, SystemFileName);
  std::strcpy(file.backupName, BackUpSystemFileName);
  std::strcpy(file.exampleName, ExampleSystemFileName);
  std::strcpy(file.newTextName, OnWorkDrive(kNewTextNames[PendingIndex(SystemFileName)]).c_str());
  std::strcpy(file.asideName, OnSystemDrive(kAsideNames[PendingIndex(SystemFileName)]).c_str());
  // The finished text leaves the pass chain's work files free for the next system file.
  if (DosRenameFile(WorkFile1Name, file.newTextName) != kDosOk) Quit(5, WorkFile1Name);
}

// Every system file would take the very text it holds: the update question has nothing to
// decide, so it is not asked. PreviewSystemFiles has judged each file by its lines.
bool NothingChanges() {
  for (const PendingFile& file : Pending) {
    if (file.active && !file.unchanged) return false;
  }
  return true;
}

// Before the question: what each new text changes, against the file as it stands. Where the
// user types on a terminal, the listing pauses by pages as the read-me does.
// A file whose lines the new text keeps, as DOS reads them (line ends, a closing Ctrl-Z), is
// left as it is with its backup: the preview's judgement and the commit's are one.
void PreviewSystemFiles() {
  PageCount pages;
  PageCount* paged = PreviewPausesByPages() ? &pages : nullptr;
  for (PendingFile& file : Pending) {
    if (!file.active) continue;
    bool changed = ShowUpdatePreview(file.systemName, file.existed ? file.systemName : nullptr, file.newTextName, paged);
    file.unchanged = file.existed && !changed;
  }
  if (paged != nullptr) EndUpdatePreview(paged);
}

void CommitSystemFiles() {
  if (DryRun) {
    TellCommit();
  } else if (SystemFileUpdate == 1) {
    ReplaceSystemFiles();
  } else {
    WriteExampleFiles();
  }
  DeleteWorkFiles();
  SetQuitCleanup(nullptr);
  ForgetPendingFiles();
}

void CheckSystemFileReadable(const char* FileName) {
  std::string name = OnSystemDrive(FileName);
  uint16_t error = kDosOk;
  DosStream* stream = DosStreamOpen(name.c_str(), "r", &error);
  if (stream == nullptr && error == kDosFileNotFound) return;
  if (stream == nullptr) Quit(4, name.c_str());
  char piece[kLineBufferSize];
  while (DosStreamRead(piece, sizeof piece, stream) == sizeof piece) {
  }
  bool failed = DosStreamError(stream);
  DosStreamClose(stream);
  if (failed) Quit(4, name.c_str());
}
