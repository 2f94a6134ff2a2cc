// The answers to the installer's questions. They are lines of standard input: the terminal,
// a pipe, or the file that --answers names. A run that takes the defaults (--yes) reads none:
// each question gets the answer a user would type to take its default, written after the
// prompt as if typed, so that its output reads like a typed run.
#pragma once
#include <cstddef>

// Exit statuses of a run besides the quit codes (1-10, 99) and the console's 100.
constexpr int kExitInstalled = 0;
constexpr int kExitNotInstalled = 11;     // refused or declined before anything was written
constexpr int kExitInstallFailed = 12;    // the copy failed; files copied before it stay

void SetTakeDefaults(bool on);
bool TakingDefaults();

// Reads one answer line as DosReadConsoleLine does and returns its length as typed. When the
// defaults are taken, `defaultAnswer` is the answer instead: "" (Enter) for a question whose
// default Enter takes, "y" for a yes/no question without one, a menu choice. Null: the
// question has no answer to take, and the run ends with kExitNotInstalled and a note.
size_t ReadAnswerLine(char* buffer, size_t size, const char* defaultAnswer);

// A refused answer: the bell, after which the question is asked again. When the defaults are
// taken the same answer would come again, so the run ends with kExitNotInstalled and a note.
void AnswerRefused();
