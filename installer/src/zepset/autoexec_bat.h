// The AUTOEXEC.BAT update: the commands of "ReplaceAutoexec" take the place of the lines
// that start the same program, those of "RemarkAutoexec" follow them, the old lines kept
// behind "REM ". Each command gets its program's directory in front: the install path, or
// the one the user types for a program listed in "PathInputForAutoexec".
#pragma once

struct DosStream;

// Looks at the commands of both sections before anything is written: a command whose program
// name comes out empty, or one that the install path makes longer than a line may be, ends
// the run with quit code 3 and its section's name. True when either section has a command.
bool CheckAutoexecCommands();

// Runs one pass of the chain per command, replace commands first; the new text ends in
// WorkFile1Name. A command whose program name comes out empty, or one that its directory
// makes longer than a line may be, ends the run with quit code 3 and its section's name.
void AutoexecBatCreat(DosStream* SystemFilePointer);

// The program's base name of a command line, in upper case: the text before the first blank,
// tab or "." after the last ":" or "\" in it. TOOL.EXE /Q, tool /q and A:\BIN\TOOL.EXE all
// give TOOL. `ExeFileName` holds at least 256 bytes.
void GetExeFileBaseName(const char* String, char* ExeFileName);

// Rewrites `String` (a 257-byte buffer) in place with the program's directory in front.
// `SectionName`: the command's section, named when the run must end.
void AutoexecPathEdit(char* String, const char* ExeFile, const char* SectionName);
