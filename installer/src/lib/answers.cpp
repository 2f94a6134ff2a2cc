// Typed, scripted or default answers.
#include "installer/src/lib/answers.h"

#include <cstdlib>
#include <cstring>

#include "pc/dos/console.h"

namespace {
bool TakeDefaults = false;

// The line break ends the prompt's line, and the flush sends out the console text before the note
// is given and the process exits.
[[noreturn]] void EndUnanswered(const char* why) {
  DosConsoleWrite("\n", 1);
  DosConsoleFlush();
  DosHostNote(why);
  std::exit(kExitNotInstalled);
}
}  // namespace

void SetTakeDefaults(bool on) { TakeDefaults = on; }

bool TakingDefaults() { return TakeDefaults; }

size_t ReadAnswerLine(char* buffer, size_t size, const char* defaultAnswer) {
  if (!TakeDefaults) return DosReadConsoleLine(buffer, size);
  if (defaultAnswer == nullptr) {
    EndUnanswered("zepset: --yes: this question has no default answer; give the answers with --answers FILE");
  }
  size_t length = std::strlen(defaultAnswer);
  // `size` must be at least 1, since size - 1 wraps at 0; a 5-character answer in a 4-byte buffer
  // keeps 3 and the NUL.
  size_t kept = length < size ? length : size - 1;
  std::memcpy(buffer, defaultAnswer, kept);
  buffer[kept] = '\0';
  DosConsoleWriteText(defaultAnswer);
  DosConsoleWrite("\n", 1);
  // The uncut length, so a caller can tell that the answer did not fit.
  return length;
}

void AnswerRefused() {
  DosConsoleWrite("\a", 1);
  if (TakeDefaults) {
    EndUnanswered("zepset: --yes: the default answer of this question is refused; give the answers with --answers FILE");
  }
}
