// The line editing that CONFIG.SYS and AUTOEXEC.BAT share: one pass of edit by key
// (FileUpdate) and the chain of passes over the two work files. A system file is never
// edited in place: the first pass reads it and writes WorkFile1Name, each further pass reads
// what the pass before wrote and writes the other work file, and the finished text always
// ends in WorkFile1Name.
#pragma once
#include <cstdint>

#include "installer/src/zepset/system_lines.h"

struct DosStream;

using UpdateType = int16_t;
enum : int16_t {
  kUpdateReplace = 0,  // a matching line gives way to the new line
  kUpdateRemark = 1,   // a matching line is written again behind "REM ", the new line after it
};

using InsertType = int16_t;
enum : int16_t {
  kInsertFirst = 0,  // no line matches: the new line goes before the first line
  kInsertLast = 1,   // no line matches: the new line goes after the last line
};

// One pass: copies `Src` to `Dst` and edits every line that names `UpdateKeyImage` (not a
// REM line) as `Type` says; when none does, `UpdateImage` goes in where `Where` says. The new
// line is written with a line end of its own. In CONFIG.SYS a line added at the end that
// would fall inside a configuration block other than [COMMON] gets a [COMMON] line before it,
// so every configuration loads it. A read error ends the run with quit code 4 and SrcFileName,
// a failed write with 5 and DstFileName.
void FileUpdate(DosStream* Dst, const char* DstFileName, DosStream* Src, const char* SrcFileName,
                const char* UpdateKeyImage, const char* UpdateImage, UpdateType Type, InsertType Where,
                SystemFileKind Kind);

// 1 when no line of the stream names `SearchKey` (REM lines do not count), 0 when one does.
// The stream is rewound either way.
int16_t NotFoundUpdateKey(DosStream* SearchFilePointer, const char* SearchFileName, const char* SearchKey,
                          SystemFileKind Kind);

void SwapPointer(char** P1, char** P2);

// The new line `newLine` in the place of the line `scan` read, into `out` (257 bytes): it keeps
// the user's "@", IF conditions and LH of an AUTOEXEC.BAT command, or the keyword (DEVICEHIGH
// and its options) of a CONFIG.SYS line of the same family.
void LineInPlaceOf(const LineScan& scan, const char* newLine, SystemFileKind kind, char* out);

// The line `scan` read is, whole, exactly `line`.
bool LineIs(const LineScan& scan, const char* line);

// The value of a key "=" value line in upper case, cut at its first "."; null when the line
// has no value or it is longer than 510 characters. Valid until the next call.
char* SplitFileBaseName(const char* String);

// The chain of passes over one system file.
struct PassChain {
  DosStream* systemFile = nullptr;  // read by the first pass, which closes it
  bool systemFileClosed = false;
  int passes = 0;
  char* readName = nullptr;   // the work file the next pass reads (after the first pass)
  char* writeName = nullptr;  // the work file the next pass writes
};

// The chain of the system file under edit, begun by SysFileUpdateOpen.
extern PassChain EditChain;

void BeginPassChain(DosStream* SystemFilePointer);

// Opens the two files of the next pass: its source (the system file first, then the work
// file written last) and its output, emptied. An output that cannot be created ends the run
// with quit code 7, a work file that cannot be opened again with 4 and its name.
void OpenPass(DosStream** source, const char** sourceName, PassOutput* out);

// Closes both files of the pass, and makes its output the next pass's source.
void ClosePass(DosStream* source, PassOutput* out);

// After the last pass: a text that ended in WorkFile2Name is copied onto WorkFile1Name
// (failure: quit code 5 and WorkFile1Name).
void FinishPassChain();
