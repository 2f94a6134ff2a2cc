// The end of a run that the installation cannot survive: the message of the quit code,
// then the exit with that code. Nothing is undone.
#pragma once
#include <cstdint>

struct QuitMessage {
  const char* section;
  const char* subSection;  // null: the whole section
};

constexpr int8_t kQuitNoMessageFile = 99;
constexpr int kQuitMessageCount = 11;
extern const QuitMessage QuitMessageTable[kQuitMessageCount];

// A routine that Quit calls before it ends the process (null: none): the step under way
// removes its work files there, so that no failure leaves one behind. It runs as well when
// the process ends through exit() elsewhere while it is set.
using QuitCleanup = void (*)();
void SetQuitCleanup(QuitCleanup cleanup);

// Shows the message of `QuitCode` (0 to 10) with `InsertImage` as its first image, then ends
// the process with `QuitCode` as exit status. 99 shows nothing: there is no message file.
[[noreturn]] void Quit(int8_t QuitCode, const char* InsertImage);
