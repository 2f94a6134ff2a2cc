// Lines of CONFIG.SYS and AUTOEXEC.BAT as the editing sees them. A line is everything up to
// its line end, however long: it is read from its text stream in pieces of at most 255
// characters, looked at whole (ScanLine), and then copied from its start or passed over.
// Nothing but the tail a key can span is held, so no file is ever held whole.
//
// A key stands in a line only as a name: after the line start, "\", ":", "=", "@", a blank
// or a tab, and before the line end, "/", a blank or a tab, and in AUTOEXEC.BAT also before
// "." (its keys are program names without extension). A key that ends with "." (a file name
// cut at its extension) needs nothing after it. So MO names neither MOUSE.COM nor DEMO.EXE,
// and DRIVER.SYS does not name XDRIVER.SYS, while any directory, any case and DEVICEHIGH=
// still match. Keys are compared without regard to case; callers give them in upper case.
// An AUTOEXEC.BAT line that sets the search path or a variable (PATH, SET) starts no program
// and matches no key, so "PATH C:\DOS;C:\TOOL" is never taken for a line that starts TOOL.
#pragma once
#include <cstdint>

#include "installer/src/zepset/zepset_state.h"

struct DosStream;

using SystemFileKind = uint8_t;
enum : uint8_t {
  kConfigSysFile = 0,
  kAutoexecBatFile = 1,
};

constexpr int kScanKeyLimit = 32;     // keys one scan can tell apart (bits of `matched`)
constexpr int kScanKeyLength = 511;   // the longest key, in characters

// The keys looked for in a line.
struct ScanKeys {
  const char* key[kScanKeyLimit];
  int count = 0;
};

struct LineScan {
  int32_t start = 0;        // where the line begins in its stream
  bool remLine = false;     // begins with REM and a blank or a tab
  bool header = false;      // a configuration block header: "[", a name, "]" (CONFIG.SYS only)
  bool commonHeader = false;             // the header names COMMON
  char headerText[kLineBufferSize] = {};  // the header from its "[" to its "]", as written
  uint32_t matched = 0;     // bit i: key i stands in the line as a name
};

// Reads the next line of `stream` into `scan`. False at the end of the text (a Ctrl-Z ends
// it, as text mode reads). A read error ends the run with quit code 4 and `name`.
bool ScanLine(DosStream* stream, const char* name, const ScanKeys& keys, SystemFileKind kind, LineScan* scan);

// The output of one editing pass. Lines written after a copied line that had no line end (the
// last line of a file) start on a line of their own.
struct PassOutput {
  DosStream* stream = nullptr;
  const char* name = nullptr;
  bool atLineStart = true;
};

// Writes `line` and a line end on a line of its own; a failed write ends the run with quit
// code 5 and the output's name.
void WriteNewLine(PassOutput* out, const char* line);

// Writes `prefix` and then the line that `scan` read, as it was read, with its line end when it
// had one. Errors end the run as ScanLine's and WriteNewLine's do.
void CopyScannedLine(DosStream* source, const char* sourceName, const LineScan& scan, const char* prefix,
                     PassOutput* out);

// 1 when `String` (in upper case) is a REM line: "REM" and then a blank or a tab.
int16_t RemImage(const char* String);
