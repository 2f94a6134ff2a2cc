// The last step of an installation: the driver lines into CONFIG.SYS on the system drive and,
// where the message file lists commands, those into AUTOEXEC.BAT. The new texts are made in
// the work files; after the user's one answer each system file is replaced (its old text
// kept under the backup suffix) or left as it is with the new text written as an example
// file into the install directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "installer/src/zepset/system_lines.h"

struct DosStream;

// InsertPosition: after which line the driver lines go; 0 = before the first line.
constexpr int32_t kAfterLastLine = INT32_MAX;  // after the last line: beyond every line number

// The longest line written into a system file, line end not counted: the 256 characters a
// line is built in, its NUL included. A longer driver line or command is refused, never cut.
constexpr size_t kSystemLineLength = 255;

// Updates CONFIG.SYS and, when "ReplaceAutoexec" or "RemarkAutoexec" has a line,
// AUTOEXEC.BAT. Failures end the run through Quit.
void SysFileUpdate();

// Opens "\CONFIG.SYS" or "\AUTOEXEC.BAT" of the system drive for reading (creating it empty
// when there is none), forms the names of its backup, example and work files and begins the
// pass chain over it. For CONFIG.SYS the edit directions are read first.
DosStream* SysFileUpdateOpen(const char* FileName);

// Replaces the system file after saving its backup, or writes the example file, as
// SystemFileUpdate says; tells the user which file holds what; deletes the work files.
void SysFileUpdateClose(DosStream* SystemFilePointer);

// The new CONFIG.SYS text into WorkFile1Name: by the edit directions when there are any, else
// each driver's line in place of the lines that load it, or at the end.
void ConfigSysCreat(DosStream* SystemFilePointer);

// The line after which the driver lines go by the edit directions: the last line naming a
// PrePositive file, else the line before the first naming a PostPositive file, else
// kAfterLastLine. REM lines do not count. The stream is rewound.
int32_t GetInsertPostion(DosStream* ConfigSysPointer);

// Writes WorkFile1Name: CONFIG.SYS without its earlier lines of the package's drivers, the
// driver lines after line InsertPosition. An insertion inside a configuration block other
// than [COMMON] is put into a [COMMON] block of its own, and the block it stood in goes on
// after it, so every configuration loads the driver and keeps its own lines.
void FileUpdateByDirection(DosStream* ConfigSysPointer, int32_t InsertPosition);

// Writes the line of every driver, each on a line of its own.
void WriteDeviceDriverImage(PassOutput* out);

// Driver i's line: the prototype's text up to the driver file name, the install path, one
// "\" unless it ends with one, the driver file name and its option text. False when it would
// be longer than kSystemLineLength.
bool BuildDeviceDriverLine(int TableIndex, char* Line, size_t LineSize);
