// The summary at the end of an installation.
#include "installer/src/zepset/install_summary.h"

#include <cstring>

#include "installer/src/lib/msgf_if.h"
#include "pc/dos/console.h"

// Collects notes in the shared LastInstall while an installation runs and shows them at its end.
// BeginInstallSummary has to come before the first note, or those of an earlier pass would be
// shown again.
InstallSummary LastInstall;

namespace {
constexpr const char* kSection = "Summary";
// A DOS console moves to the next line by itself once a line fills all 80 columns, so that
// a line end after it would leave an empty line: the summary's lines keep to 79 characters.
constexpr size_t kSummaryWidth = 79;

std::string Captured;
void Capture(const char* bytes, size_t length) { Captured.append(bytes, length); }

// The line of copied files, its list broken between names. Its text comes from the message
// file, so it is shown into a buffer first to learn where on its line the list begins.
void ShowCopiedFiles() {
  Captured.clear();
  DosConsoleSink previous = DosSetConsoleSink(Capture);
  MessageDisplay(kSection, "Copied", TextImage(InstallToPath), TextImage(LastInstall.copied.c_str()));
  DosSetConsoleSink(previous);
  std::string shown = WrapListAtNames(Captured, LastInstall.copied, kSummaryWidth);
  DosConsoleWrite(shown.data(), shown.size());
}
}  // namespace

std::string WrapListAtNames(const std::string& shown, const std::string& list, size_t width) {
  size_t at = list.empty() ? std::string::npos : shown.rfind(list);
  if (at == std::string::npos) return shown;
  size_t lineStart = shown.rfind('\n', at);
  size_t column = lineStart == std::string::npos ? at : at - lineStart - 1;
  // Further lines start under the first name, unless that leaves too little room for names.
  size_t indent = column <= width / 2 ? column : 4;
  std::string out = shown.substr(0, at);
  size_t first = at;
  while (first < at + list.size()) {
    size_t end = list.find(' ', first - at);
    end = end == std::string::npos ? at + list.size() : at + end;
    size_t length = end - first;
    bool lineOpen = first != at;
    if (lineOpen && column + 1 + length > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (lineOpen) {
      out += ' ';
      ++column;
    }
    out.append(shown, first, length);
    column += length;
    first = end + 1;
  }
  return out + shown.substr(at + list.size());
}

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
  if (LastInstall.copySkipped) {
    MessageDisplay(kSection, "NotCopied", TextImage(InstallToPath));
  } else {
    ShowCopiedFiles();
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
      default:
        break;
    }
  }
}
