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
// A CR ends a line for matching as an LF does: DOS ends a CONFIG.SYS line at either, so a
// file whose line ends were converted twice (CR CR LF) still names its drivers.
//
// Comments are what DOS skips: a line whose first word, after any blanks and tabs, is REM
// (and in AUTOEXEC.BAT after an "@" too), and in CONFIG.SYS a line beginning with ";".
// An AUTOEXEC.BAT line is judged by the command it runs: after "@", the conditions of IF
// and the LH or LOADHIGH that loads it high. A line whose command starts no program (a
// label, PATH, SET, ECHO, GOTO and the other commands COMMAND.COM carries out itself)
// matches no key, so "PATH C:\DOS;C:\TOOL" or "IF ERRORLEVEL 1 GOTO TOOL" is never taken for
// a line that starts TOOL, and a key in an IF condition does not count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "installer/src/zepset/zepset_state.h"

struct DosStream;

// The longest line written into a system file, line end not counted: the 256 characters a
// line is built in, its NUL included. A longer driver line or command is refused, never cut.
constexpr size_t kSystemLineLength = 255;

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

// The keyword families of CONFIG.SYS whose high form is the user's choice of loading high.
using KeywordFamily = uint8_t;
enum : uint8_t {
  kNoFamily = 0,
  kDeviceFamily = 1,   // DEVICE, DEVICEHIGH
  kInstallFamily = 2,  // INSTALL, INSTALLHIGH
};

struct LineScan {
  int32_t start = 0;        // where the line begins in its stream
  bool remLine = false;     // a comment: REM as its first word, or ";" first in CONFIG.SYS
  char text[kLineBufferSize] = {};  // the line's first 255 characters
  size_t textLength = 0;
  bool whole = false;       // `text` is the whole line
  // The part of the line that a new line in its place keeps: in AUTOEXEC.BAT what stands
  // before the program ("@", IF conditions, LH and its options); in CONFIG.SYS the keyword
  // up to its "=" and the blanks after it. `family`: the keyword's family (CONFIG.SYS).
  size_t headLength = 0;
  KeywordFamily family = kNoFamily;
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
  bool afterLoneCr = false;  // the last thing written is a lone CR that ended a copied line
};

// Writes `line` and a line end on a line of its own; a failed write ends the run with quit
// code 5 and the output's name.
void WriteNewLine(PassOutput* out, const char* line);

// Writes `prefix` and then the line that `scan` read, as it was read, with its line end when it
// had one. A prefixed copy longer than the 255 characters DOS reads of a line goes on on as
// many further lines, each behind the prefix again, as its text needs. Errors end the run as
// ScanLine's and WriteNewLine's do.
void CopyScannedLine(DosStream* source, const char* sourceName, const LineScan& scan, const char* prefix,
                     PassOutput* out);

// 1 when `String` is a comment line of a system file of `Kind`: its first word, after
// blanks and tabs (and in AUTOEXEC.BAT an "@"), is REM; in CONFIG.SYS also a ";" first.
int16_t RemImage(const char* String, SystemFileKind Kind = kConfigSysFile);

// The keyword of a CONFIG.SYS line: its family and the length of its head (the keyword,
// any options before the "=", the "=" and the blanks after it); 0 when the line has no "=".
size_t ConfigKeywordHead(const char* line, size_t length, KeywordFamily* family);

// A first line after which commands are put rather than before it: ECHO OFF, with or
// without its "@" (before it, DOS would echo them at every start).
bool EchoOffLine(const LineScan& scan);
