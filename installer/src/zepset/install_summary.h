// What an installation did, told in a few lines at its end: the files it copied, and each
// system file it changed with the backup of its old text (or left as it was, the new text
// written beside the package as an example). The steps note what they did as they do it.
#pragma once
#include <cstdint>
#include <string>

#include "installer/src/zepset/zepset_state.h"

using SystemFileOutcome = uint8_t;
enum : uint8_t {
  kOutcomeNone = 0,
  kOutcomeReplaced = 1,  // replaced; the old text kept in `other`
  kOutcomeCreated = 2,   // there was none: created, no backup
  kOutcomeExample = 3,   // left unchanged; the new text written to `other`
  kOutcomeUnchanged = 4, // the new text was the file as it stood: it and its backup `other` left alone
};

constexpr int kSummarySystemFiles = 2;  // CONFIG.SYS, AUTOEXEC.BAT

struct SystemFileNote {
  SystemFileOutcome outcome = kOutcomeNone;
  char name[kPathBufferSize] = {};
  char other[kPathBufferSize] = {};
};

struct InstallSummary {
  bool copySkipped = false;  // the package already stood in the installation directory
  std::string copied;        // the base names of the files copied, blank separated
  SystemFileNote systemFiles[kSummarySystemFiles];
};

extern InstallSummary LastInstall;

// Forgets the notes of an earlier installation pass.
void BeginInstallSummary();
void NoteFileCopied(const char* baseName);
void NoteSystemFile(int index, SystemFileOutcome outcome, const char* name, const char* other);

// Shows the notes: a heading, the copied files, one line per system file.
void ShowInstallSummary();

// `shown` with the blank-separated names of `list` in it (its last occurrence) broken into
// lines of at most `width` characters, only between names; further lines are indented to the
// column where the list began (4 when that is past the middle of the line). A name longer
// than a line is kept whole. Without the list in it, `shown` is returned as it is.
std::string WrapListAtNames(const std::string& shown, const std::string& list, size_t width);
