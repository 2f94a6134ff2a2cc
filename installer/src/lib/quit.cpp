// The quit codes and their messages.
#include "installer/src/lib/quit.h"

#include <cstdlib>
#include <cstring>

#include "installer/src/lib/msgf_if.h"
#include "pc/dos/console.h"

const QuitMessage QuitMessageTable[kQuitMessageCount] = {
    {"EndMessage", nullptr},
    {"ErrorMessage", "ParSecNotFound"},
    {"ErrorMessage", "ParSecNotFound"},
    {"ErrorMessage", "InvalidParSec"},
    {"ErrorMessage", "FileReadError"},
    {"ErrorMessage", "FileWriteError"},
    {"ErrorMessage", "ParSecNotFound"},
    {"ErrorMessage", "WorkFileCreatError"},
    {"ErrorMessage", "ParSecNotFound"},
    {"ErrorMessage", "getcwdRequestError"},
    {"ErrorMessage", "chdirRequestError"},
};

namespace {
QuitCleanup Cleanup = nullptr;

// What each quit code says when the message file lacks its text (the error section is
// missing, or the file was cut before it): a failure is never silent.
const char* const kBuiltInTexts[kQuitMessageCount] = {
    nullptr,
    "The installer's message file lacks the section %s, or it is empty.",
    "The installer's message file lacks the section %s, or it is empty.",
    "The installer's message file lacks the section %s, or a line in it is faulty.",
    "A file cannot be read: %s",
    "A file cannot be written: %s",
    "The installer's message file lacks the section %s, or it is empty.",
    "A work file cannot be created in the root of the system drive.",
    "The installer's message file lacks the section %s, or it is empty.",
    "The current directory cannot be found out.",
    "The installer cannot change the current drive or directory.",
};

void ShowBuiltInText(int8_t QuitCode, const char* InsertImage) {
  const char* text = kBuiltInTexts[QuitCode];
  if (text == nullptr) return;
  const char* insert = std::strstr(text, "%s");
  DosConsoleWrite("\a\n", 2);
  if (insert == nullptr) {
    DosConsoleWriteText(text);
  } else {
    DosConsoleWrite(text, static_cast<size_t>(insert - text));
    DosConsoleWriteText(InsertImage != nullptr ? InsertImage : "");
    DosConsoleWriteText(insert + 2);
  }
  DosConsoleWrite("\n", 1);
}

// A run may also end outside Quit while a cleanup is due: the answers run out, or --yes
// meets a question it cannot answer. Those ends go through exit() as well.
void CleanupAtExit() {
  if (Cleanup == nullptr) return;
  QuitCleanup cleanup = Cleanup;
  Cleanup = nullptr;
  cleanup();
}
}  // namespace

void SetQuitCleanup(QuitCleanup cleanup) {
  static bool registered = false;
  if (cleanup != nullptr && !registered) registered = std::atexit(CleanupAtExit) == 0;
  Cleanup = cleanup;
}

void Quit(int8_t QuitCode, const char* InsertImage) {
  if (Cleanup != nullptr) {
    QuitCleanup cleanup = Cleanup;
    Cleanup = nullptr;  // a failure inside the cleanup must not run it again
    cleanup();
  }
  if (QuitCode >= 0 && QuitCode < kQuitMessageCount) {
    const QuitMessage& message = QuitMessageTable[QuitCode];
    if (MessageDisplay(message.section, message.subSection, TextImage(InsertImage)) != 0) {
      ShowBuiltInText(QuitCode, InsertImage);
    }
  }
  DosConsoleFlush();
  // exit() writes out the open files' buffers, as the run-time library does at the end.
  std::exit(QuitCode);
}
