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

// Looks at everything the update will need before any file is copied or written: the
// backup suffix, the driver lines, the edit directions, the AUTOEXEC.BAT commands and the
// names of backups and examples. Ends the run through Quit when one is refused. True when
// AUTOEXEC.BAT has commands to take.
bool SysFileUpdateCheck();

// Updates CONFIG.SYS and, when "ReplaceAutoexec" or "RemarkAutoexec" has a line,
// AUTOEXEC.BAT: both new texts are made first (SysFileUpdateOpen, ConfigSysCreat or
// AutoexecBatCreat, SysFileUpdateClose), then put in place together (CommitSystemFiles).
// Failures end the run through Quit with no work file left and no system file changed.
void SysFileUpdate();

// Opens "\CONFIG.SYS" or "\AUTOEXEC.BAT" of the system drive for reading (creating it empty
// when there is none), forms the names of its backup, example and work files and begins the
// pass chain over it. For CONFIG.SYS the edit directions are read first.
DosStream* SysFileUpdateOpen(const char* FileName);

// Closes the system file and keeps its finished new text apart until CommitSystemFiles
// (system_commit.h). A
// system file that was not there is read as an empty text and not created yet.
void SysFileUpdateClose(DosStream* SystemFilePointer);

// The new CONFIG.SYS text into WorkFile1Name: by the edit directions when there are any, else
// each driver's line in place of the lines that load it, or at the end.
void ConfigSysCreat(DosStream* SystemFilePointer);

// The line after which the driver lines go by the edit directions: the last line naming a
// PrePositive file, else the line before the first naming a PostPositive file, else
// kAfterLastLine. REM lines do not count. The stream is rewound. The name keeps the original
// program's spelling on purpose: do not mend it.
int32_t GetInsertPostion(DosStream* ConfigSysPointer);

// One pass of the chain: CONFIG.SYS without the lines that load the package's drivers. The
// [COMMON] block an earlier installation made for them goes too, with the header it wrote to
// go on with the block it interrupted, so that a further installation finds the text as the
// first found it. The first such line of each driver is kept for its keyword.
void RemovePackageLines();

// Writes `out`: the text without the package's lines, the driver lines after line
// InsertPosition. An insertion inside a configuration block other than [COMMON] is put into a
// [COMMON] block of its own, and the block it stood in goes on after it, so every
// configuration loads the driver and keeps its own lines.
void FileUpdateByDirection(DosStream* ConfigSysPointer, int32_t InsertPosition, PassOutput* out);

// Writes the line of every driver, each on a line of its own, with the keyword of the line
// that loaded it before (DEVICEHIGH stays DEVICEHIGH).
void WriteDeviceDriverImage(PassOutput* out);

// Driver i's line: the prototype's text up to the driver file name, the install path, one
// "\" unless it ends with one, the driver file name and its option text. False when it would
// be longer than kSystemLineLength.
bool BuildDeviceDriverLine(int TableIndex, char* Line, size_t LineSize);
