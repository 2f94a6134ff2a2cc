// The installer's own entry and main menu, and the installation sequence.
#pragma once

// The program as DOS starts it: ArgV[0] is its own full path (drive and directories).
// Prepares the run, shows the start message and runs the main menu until "3". Returns the
// status of the last installation pass (answers.h: 0 made, kExitNotInstalled,
// kExitInstallFailed), 0 when none was run; a failure the run cannot survive ends the process
// through Quit instead.
int ZepsetMain(int ArgC, char** ArgV);

// Menu "1": types the read-me file through the pager.
void ReadMeType();

// Menu "2": one installation pass; a step that declines returns to the menu. Returns 0 when
// the installation was made (in a dry run: went through), kExitNotInstalled when it was
// refused or declined before anything was written, kExitInstallFailed when the copy failed.
// The name keeps the original program's spelling on purpose: do not mend it.
int InstExcute();
