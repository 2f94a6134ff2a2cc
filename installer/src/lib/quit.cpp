// The quit codes and their messages.
#include "installer/src/lib/quit.h"

#include <cstdlib>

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

void Quit(int8_t QuitCode, const char* InsertImage) {
  if (QuitCode >= 0 && QuitCode < kQuitMessageCount) {
    const QuitMessage& message = QuitMessageTable[QuitCode];
    MessageDisplay(message.section, message.subSection, TextImage(InsertImage));
  }
  DosConsoleFlush();
  // exit() writes out the open files' buffers, as the run-time library does at the end.
  std::exit(QuitCode);
}
