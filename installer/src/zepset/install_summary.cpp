// The summary at the end of an installation.
#include "installer/src/zepset/install_summary.h"

#include <cstring>

#include "installer/src/lib/msgf_if.h"

InstallSummary LastInstall;

namespace {
constexpr const char* kSection = "Summary";
}  // namespace

void BeginInstallSummary() { LastInstall = InstallSummary{}; }

void NoteFileCopied(const char* baseName) {
  if (!LastInstall.copied.empty()) LastInstall.copied += ' ';
  LastInstall.copied += baseName;
}

void NoteSystemFile(int index, SystemFileOutcome outcome, const char* name, const char* other) {
  SystemFileNote& note = LastInstall.systemFiles[index];
  note.outcome = outcome;
  std::strcpy(note.name, name);
  std::strcpy(note.other, other != nullptr ? other : "");
}

void ShowInstallSummary() {
  MessageDisplayOr("\nWhat the installation did:\n", kSection, "Heading");
  if (LastInstall.copySkipped) {
    MessageDisplayOr("  Nothing copied: the package is already in %s\n", kSection, "NotCopied", TextImage(InstallToPath));
  } else {
    MessageDisplayOr("  Copied into %s: %s\n", kSection, "Copied", TextImage(InstallToPath),
                     TextImage(LastInstall.copied.c_str()));
  }
  for (const SystemFileNote& note : LastInstall.systemFiles) {
    switch (note.outcome) {
      case kOutcomeReplaced:
        MessageDisplayOr("  %s changed; its old text is in %s\n", kSection, "Replaced", TextImage(note.name),
                         TextImage(note.other));
        break;
      case kOutcomeCreated:
        MessageDisplayOr("  %s created\n", kSection, "Created", TextImage(note.name));
        break;
      case kOutcomeExample:
        MessageDisplayOr("  %s unchanged; its new text is in %s\n", kSection, "Example", TextImage(note.name),
                         TextImage(note.other));
        break;
      default:
        break;
    }
  }
}
