// The record of a commit of the system files, and the settling of one an earlier run left.
#include "installer/src/zepset/commit_record.h"

#include <cstring>
#include <string>

#include "installer/src/lib/msgf_if.h"
#include "installer/src/lib/quit.h"
#include "pc/dos/dos_errors.h"
#include "pc/dos/files.h"
#include "pc/dos/stream.h"

namespace {
constexpr const char* kSection = "UpdateRecord";
constexpr const char* kHeader = "ZEPSET COMMIT 1";
constexpr const char* kEnd = "END";

bool RecordStands = false;

std::string RecordName() { return std::string(InstallToDrive) + kCommitRecordName; }
std::string RootName() { return std::string(InstallToDrive) + "\\"; }

bool Exists(const char* name) {
  uint16_t attributes = 0;
  return DosGetAttributes(name, &attributes) == kDosOk;
}

void Discard(const char* name) {
  if (!Exists(name)) return;
  DosSetAttributes(name, 0);
  DosDeleteFile(name);
}

// The root of the system drive written out: a host file system that cannot commit a
// directory still has the change in hand, so a failure here is no failure of the commit.
void CommitRoot() { DosCommitDirectory(RootName().c_str()); }

bool WriteAll(uint16_t handle, const std::string& text) {
  uint16_t done = 0;
  return DosWriteFile(handle, text.data(), static_cast<uint16_t>(text.size()), &done) == kDosOk &&
         done == text.size();
}

// The record written whole, committed, and its name committed with the root, before the
// first rename.
bool WriteRecord(const CommitPlan& plan) {
  std::string text = std::string(kHeader) + "\r\n";
  for (int i = 0; i < plan.count; ++i) {
    const CommitStep& step = plan.steps[i];
    text += step.rename ? std::string("RENAME ") + step.from + " " + step.to : std::string("DELETE ") + step.from;
    text += "\r\n";
  }
  text += std::string(kEnd) + "\r\n";
  uint16_t handle = 0;
  if (DosCreateFile(RecordName().c_str(), 0, &handle) != kDosOk) return false;
  bool written = WriteAll(handle, text) && DosCommitFile(handle) == kDosOk;
  written = DosCloseFile(handle) == kDosOk && written;
  if (!written) {
    Discard(RecordName().c_str());
    return false;
  }
  CommitRoot();
  return true;
}

void RemoveRecord() {
  Discard(RecordName().c_str());
  CommitRoot();
  RecordStands = false;
}

// How many steps of the plan a cut run had done. Renames are done in order, so the done ones
// are a first part of the plan; the last done rename is the last whose new name is there and
// whose old one is not (no later rename, not being done, can have given the old name again).
int DoneSteps(const CommitPlan& plan) {
  for (int i = plan.count - 1; i >= 0; --i) {
    const CommitStep& step = plan.steps[i];
    if (step.rename && Exists(step.to) && !Exists(step.from)) return i + 1;
  }
  return 0;
}

// Puts back, last first, the renames of steps [0, count), all done. False when one cannot be
// put back: the user is told which file and where its text is.
bool PutBack(const CommitPlan& plan, int count) {
  bool all = true;
  for (int i = count - 1; i >= 0; --i) {
    const CommitStep& step = plan.steps[i];
    if (!step.rename) continue;
    if (DosRenameFile(step.to, step.from) != kDosOk) {
      MessageDisplayOr("\a%s cannot be put back; its text is in %s.\n", kSection, "NotPutBack", TextImage(step.from),
                       TextImage(step.to));
      all = false;
    }
  }
  return all;
}

// Steps [from, end) of the plan in order, the root committed after the renames; the index of
// the rename that failed, or kCommitDone.
int RunSteps(const CommitPlan& plan, int from) {
  for (int i = from; i < plan.count; ++i) {
    const CommitStep& step = plan.steps[i];
    if (step.rename && DosRenameFile(step.from, step.to) != kDosOk) return i;
  }
  CommitRoot();
  for (int i = from; i < plan.count; ++i) {
    if (!plan.steps[i].rename) Discard(plan.steps[i].from);
  }
  return kCommitDone;
}

// One line of a record: its step, or false for a line that is none.
bool ParseStep(const char* line, CommitStep* step) {
  *step = CommitStep{};
  const char* rest = nullptr;
  if (std::strncmp(line, "RENAME ", 7) == 0) {
    step->rename = true;
    rest = line + 7;
  } else if (std::strncmp(line, "DELETE ", 7) == 0) {
    rest = line + 7;
  } else {
    return false;
  }
  const char* blank = std::strchr(rest, ' ');
  size_t first = step->rename ? (blank != nullptr ? static_cast<size_t>(blank - rest) : 0) : std::strlen(rest);
  if (first == 0 || first >= kPathBufferSize) return false;
  std::memcpy(step->from, rest, first);
  if (!step->rename) return true;
  const char* second = blank + 1;
  if (*second == '\0' || std::strchr(second, ' ') != nullptr || std::strlen(second) >= kPathBufferSize) return false;
  std::strcpy(step->to, second);
  return true;
}

enum class RecordRead { kNone, kCut, kWhole };

// The record on the system drive, read into `plan`. kCut: one that ends before its END line
// (or holds what no record of ours holds), written when a cut came before any rename.
RecordRead ReadRecord(CommitPlan* plan) {
  uint16_t error = kDosOk;
  DosStream* stream = DosStreamOpen(RecordName().c_str(), "r", &error);
  if (stream == nullptr) {
    if (error == kDosFileNotFound || error == kDosPathNotFound) return RecordRead::kNone;
    Quit(4, RecordName().c_str());
  }
  *plan = CommitPlan{};
  char line[2 * kPathBufferSize + 16];
  bool header = false;
  bool whole = false;
  bool faulty = false;
  while (DosStreamGets(line, sizeof line, stream) != nullptr) {
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    if (!header) {
      header = std::strcmp(line, kHeader) == 0;
      faulty = !header;
    } else if (std::strcmp(line, kEnd) == 0) {
      whole = true;
    } else if (whole || plan->count == kCommitSteps || !ParseStep(line, &plan->steps[plan->count++])) {
      faulty = true;
    }
    if (faulty) break;
  }
  bool failed = DosStreamError(stream);
  DosStreamClose(stream);
  if (failed) Quit(4, RecordName().c_str());
  return whole && !faulty ? RecordRead::kWhole : RecordRead::kCut;
}
}  // namespace

void PlanRename(CommitPlan* plan, const char* from, const char* to) {
  CommitStep& step = plan->steps[plan->count++];
  step.rename = true;
  std::strcpy(step.from, from);
  std::strcpy(step.to, to);
}

void PlanDelete(CommitPlan* plan, const char* name) {
  CommitStep& step = plan->steps[plan->count++];
  step.rename = false;
  std::strcpy(step.from, name);
}

bool CommitRecordStands() { return RecordStands; }

int CarryOutCommit(const CommitPlan& plan) {
  if (!WriteRecord(plan)) return kCommitNoRecord;
  RecordStands = true;
  int failed = RunSteps(plan, 0);
  if (failed == kCommitDone) {
    RemoveRecord();
  } else if (PutBack(plan, failed)) {
    CommitRoot();
    RemoveRecord();
  }
  return failed;
}

void SettleEarlierCommit() {
  CommitPlan plan;
  RecordRead found = ReadRecord(&plan);
  if (found == RecordRead::kNone) return;
  if (DryRun) {
    MessageDisplayOr("An earlier run was cut while it replaced the system files; a run completes it.\n",
                     kSection, "DryRun");
    return;
  }
  if (found == RecordRead::kCut) {
    // Cut while the record was written: nothing was renamed yet, and the new texts it would
    // have named are work files that the update removes.
    RemoveRecord();
    MessageDisplayOr("An earlier run was cut before it replaced any system file; none is changed.\n",
                     kSection, "NothingReplaced");
    return;
  }
  RecordStands = true;
  int failed = RunSteps(plan, DoneSteps(plan));
  if (failed == kCommitDone) {
    RemoveRecord();
    MessageDisplayOr("The update of the system files that an earlier run was cut in is completed.\n",
                     kSection, "Completed");
    return;
  }
  if (!PutBack(plan, failed)) Quit(5, RecordName().c_str());
  CommitRoot();
  // The asides came back by their renames; the new texts are work files again.
  RemoveRecord();
  MessageDisplayOr(
      "The update that an earlier run was cut in cannot be completed; all is put back.\n",
      kSection, "PutBack");
}
