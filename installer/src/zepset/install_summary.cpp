// The summary at the end of an installation.
#include "installer/src/zepset/install_summary.h"

#include <cstring>

#include "installer/src/lib/msgf_if.h"

// Collects notes in the shared LastInstall while an installation runs and shows them at its end.
// BeginInstallSummary has to come before the first note, or those of an earlier pass would be
// shown again.
InstallSummary LastInstall;

namespace {
constexpr const char* kSection = "Summary";
}  // namespace

void BeginInstallSummary() { LastInstall = InstallSummary{}; }

void NoteFileCopied(const char* baseName) {
  if (!LastInstall.copied.empty()) LastInstall.copied += ' ';
  LastInstall.copied += baseName;
}

// `index` must be below kSummarySystemFiles, and both names must fit kPathBufferSize with their
// terminating zero. A null `other` is stored as an empty string.
void NoteSystemFile(int index, SystemFileOutcome outcome, const char* name, const char* other) {
  SystemFileNote& note = LastInstall.systemFiles[index];
  note.outcome = outcome;
  std::strcpy(note.name, name);
  std::strcpy(note.other, other != nullptr ? other : "");
}

// Like every message of the installer, a line the message file lacks is not shown.
void ShowInstallSummary() {
  MessageDisplay(kSection, "Heading");
  // The skipped copy has its own line, since the list of copied names would be empty.
  if (LastInstall.copySkipped) {
    MessageDisplay(kSection, "NotCopied", TextImage(InstallToPath));
  } else {
    MessageDisplay(kSection, "Copied", TextImage(InstallToPath), TextImage(LastInstall.copied.c_str()));
  }
  for (const SystemFileNote& note : LastInstall.systemFiles) {
    switch (note.outcome) {
      case kOutcomeReplaced:
        MessageDisplay(kSection, "Replaced", TextImage(note.name), TextImage(note.other));
        break;
      case kOutcomeCreated:
        MessageDisplay(kSection, "Created", TextImage(note.name));
        break;
      case kOutcomeExample:
        MessageDisplay(kSection, "Example", TextImage(note.name), TextImage(note.other));
        break;
      case kOutcomeUnchanged:
        MessageDisplay(kSection, "Unchanged", TextImage(note.name), TextImage(note.other));
        break;
      // A system file without a note stays at kOutcomeNone and gets no line.
      default:
        break;
    }
  }
}
